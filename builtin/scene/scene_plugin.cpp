// The Scene plug-in's class table. Each class's descriptor lives with the
// class (scene_import.cpp, scene_effect.cpp); this file only orders them.
#include "builtin/scene/scene_plugin.h"

#include <cstddef>
#include <iterator>

#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_to_image.h"
#include "classes/class_desc.h"

namespace {

PluginClass::ClassDescC* const SCENE_PLUGIN_CLASSES[] = {
    scene_import_class_desc(),
    scene_to_image_class_desc(),
    scene_effect_class_desc(),
};

} // namespace

namespace zx {

int32_t scene_plugin_class_count() { return static_cast<int32_t>(std::size(SCENE_PLUGIN_CLASSES)); }

PluginClass::ClassDescC* scene_plugin_class(int32_t index)
{
    if (index < 0 || index >= scene_plugin_class_count())
        return nullptr;
    return SCENE_PLUGIN_CLASSES[static_cast<size_t>(index)];
}

} // namespace zx
