// The built-in class table: see builtin_classes.h.
#include "player/builtin_classes.h"

#include <cstddef>
#include <iterator>

#include "builtin/image/jpg_image.h"
#include "builtin/image/ximage_effect.h"
#include "classes/class_registry.h"
#include "gldevice/gl_device_desc.h"

namespace {

// The accessors run once, during static initialisation, and their results stay in this fixed
// table. The count comes from the array itself, so a new row is picked up by lookup and
// registration alike.
PluginClass::ClassDescC* const BUILTIN_CLASSES[] = {
    get_gl_device_desc(),
    ximage_class_desc(),
    jpg_image_class_desc(),
};

} // namespace

namespace zx {

int32_t builtin_class_count() { return static_cast<int32_t>(std::size(BUILTIN_CLASSES)); }

PluginClass::ClassDescC* builtin_class(int32_t index)
{
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= builtin_class_count())
        return nullptr;
    return BUILTIN_CLASSES[static_cast<size_t>(index)];
}

void register_builtin_classes(ClassRegistryC& registry)
{
    for (int32_t i = 0; i < builtin_class_count(); ++i)
        registry.register_class(builtin_class(i));
}

} // namespace zx
