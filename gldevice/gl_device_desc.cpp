/*
 * Hands out one shared descriptor, whose create makes a new driver each call.
 */
#include "gldevice/gl_device_desc.h"

#include "gldevice/gl_device.h"

SharedBlockC* GLDeviceDescC::create()
{
    return new GLDeviceC();
}

GLDeviceDescC* get_gl_device_desc()
{
    static GLDeviceDescC s_rDesc;
    return &s_rDesc;
}
