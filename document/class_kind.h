// Creating document objects by class id, checked against the kind of object
// the caller needs. A document names classes by id only; a class registered
// under that id may be of another family (an importable named inside a layer,
// say). The descriptor's family decides before the object is made, so code
// never treats an object as something it is not. Main thread.
#pragma once

#include <string>

#include "foundation/types.h"

class ClassRegistryC;
class SharedBlockC;

namespace zx {

// Kinds by the high byte of the family id.
enum class ClassKindE : uint32_t {
    EFFECT = 0x01000000,
    IMPORTABLE = 0x02000000,
    DEVICE = 0x03000000,
};

enum class CreateResultE { CREATED, MISSING, WRONG_KIND };

// Creates an object of class `id` when the registry knows the class and its
// descriptor reports a family of `kind`. `object` is null unless CREATED.
CreateResultE create_of_kind(ClassRegistryC* registry, const ClassIdentC& id, ClassKindE kind,
                             SharedBlockC** object);

// " (0x%08x, 0x%08x)" with the two words of the id.
std::string format_class_id(const ClassIdentC& id);

} // namespace zx
