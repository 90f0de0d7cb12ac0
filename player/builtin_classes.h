// The classes built into the executable, registered from one table: the
// OpenGL device driver, "R-Odava" and "JPG Image ", in that order, as
// internal classes. Programs register them through start_player
// (player_startup.h), after their plug-in folders and before the embedded
// effect library; the Scene plug-in's classes follow in PlayerC::init.
// Descriptors are static objects; nobody deletes them. Main thread.
#pragma once

#include <cstdint>

class ClassRegistryC;

namespace PluginClass {
class ClassDescC;
}

namespace zx {

int32_t builtin_class_count();
// Null outside the range.
PluginClass::ClassDescC* builtin_class(int32_t index);
// Registers every built-in class, in table order.
void register_builtin_classes(ClassRegistryC& registry);

} // namespace zx
