// The Scene plug-in's classes as the player registers them in `init`, from
// one table, in the order: the scene importable, "Scene to Image", "Scene
// Effect". Descriptors are static objects; nobody deletes them.
#pragma once

#include <cstdint>

namespace PluginClass {
class ClassDescC;
}

namespace zx {

int32_t scene_plugin_class_count();
// Null outside the range.
PluginClass::ClassDescC* scene_plugin_class(int32_t index);

} // namespace zx
