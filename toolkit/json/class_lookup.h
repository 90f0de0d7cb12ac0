// Finding and creating a class named in JSON: by "class" ([word A, word B],
// the stored identifier) or, when that is missing, by "class_name", the
// registered descriptor's name (trailing blanks need not be given, so
// "JPG Image" finds "JPG Image "). Creation checks the kind of object the
// caller needs, as the document loader does. Main thread.
#pragma once

#include <string>

#include "document/class_kind.h"
#include "foundation/types.h"
#include "toolkit/json/json_reader.h"

class ClassRegistryC;
class SharedBlockC;

namespace PluginClass {
class ClassDescC;
}

namespace zx::tools {

struct ClassChoiceC {
    ClassIdentC m_rId;
    PluginClass::ClassDescC* m_pDesc = nullptr;
};

ClassChoiceC resolve_class(const JsonNodeC& node, ClassRegistryC* registry);
// A new object of the class; fails at node when the class is of another kind.
SharedBlockC* create_class(const JsonNodeC& node, const ClassChoiceC& choice, ClassKindE kind,
                           ClassRegistryC* registry);
// "\"R-Odava\" (0x18da039d, 0xa74b471f)"
std::string describe_class(const ClassChoiceC& choice);

} // namespace zx::tools
