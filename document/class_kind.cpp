// Checked creation of document objects: see class_kind.h.
#include "document/class_kind.h"

#include <cstdio>

#include "classes/class_registry.h"

namespace zx {

CreateResultE create_of_kind(ClassRegistryC* registry, const ClassIdentC& id, ClassKindE kind,
                             SharedBlockC** object)
{
    *object = nullptr;
    if (!registry)
        return CreateResultE::MISSING;
    PluginClass::ClassDescC* desc = registry->find_classdesc(id);
    if (!desc)
        return CreateResultE::MISSING;
    // The high byte of the family word is the kind: 0x02000001 masks to 0x02000000, which passes
    // as IMPORTABLE and is refused as EFFECT. Refusing before create_instance leaves no object to
    // release.
    if ((desc->get_super_class_id().get() & 0xFF000000u) != static_cast<uint32_t>(kind))
        return CreateResultE::WRONG_KIND;
    *object = registry->create_instance(id);
    return *object ? CreateResultE::CREATED : CreateResultE::MISSING;
}

std::string format_class_id(const ClassIdentC& id)
{
    // The text takes 25 characters plus the terminator, so 40 bytes suffice.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, CLASSID_FORMAT, id.get_a(), id.get_b());
    return buffer;
}

} // namespace zx
