// For the loading benchmarks: a device with the OpenGL device's class id and
// nothing behind it, so a document loads without a display.
#pragma once

#include "classes/class_desc.h"

namespace zxbench {

// The descriptor to register with the player; one for the whole program.
PluginClass::ClassDescC* null_device_desc();

} // namespace zxbench
