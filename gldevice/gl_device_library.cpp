// The program's own device-library entry points: the executable exports the
// four plug-in entry points for its OpenGL device driver, exactly as a
// plug-in library exports its classes, so that the driver can be looked up
// like any library's class. Static data only; any thread.
#include <string>

#include "classes/plugin_api.h"
#include "gldevice/gl_device_desc.h"

namespace {

int32_t device_classdesc_count()
{
    return 1;
}

int32_t device_api_version()
{
    return PLUGIN_API_VERSION;
}

const char* device_dll_name()
{
    static const std::string s_sName = std::string("opengldevice.dll - OpenGL Device Driver\n") + zx::BUILD_RIGHTS;
    return s_sName.c_str();
}

PluginClass::ClassDescC* device_classdesc(int32_t index)
{
    return index == 0 ? get_gl_device_desc() : nullptr;
}

} // namespace

ZX_PLUGIN_ENTRY_POINTS(device_classdesc_count, device_api_version, device_dll_name, device_classdesc)
