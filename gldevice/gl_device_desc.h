// GLDeviceDescC: the class descriptor of the OpenGL device driver, one
// static object of the executable, registered with the built-in classes and
// handed out by the program's own device-library entry points. Never
// deleted; any thread may read it.
#pragma once

#include "classes/class_desc.h"

class GLDeviceDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override;                                      // slot 1
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_DEVICE; } // slot 2
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; } // slot 3
    FamilyIdentC get_super_class_id() override { return FAMILY_GRAPHICS_DEVICE; } // slot 4
    const char* get_name() override { return "OpenGL Device Driver"; }    // slot 5
    const char* get_description() override { return "OpenGL Device Driver"; } // slot 6
    const char* get_author() override { return zx::BUILD_AUTHOR; }        // slot 7
    const char* get_rights_notice() override { return zx::BUILD_RIGHTS; } // slot 8
    const char* get_web_address() override { return zx::BUILD_WEB; }      // slot 9
    const char* get_help_file() override { return "res://OpenGLDeviceHelp.html"; } // slot 10
    int32_t get_extension_count() override { return 0; }                  // slot 11
    const char* get_extension(int32_t) override { return nullptr; }       // slot 12
    int32_t get_required_device_count() override { return 0; }           // slot 13
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; } // slot 14
};

// The one descriptor object.
GLDeviceDescC* get_gl_device_desc();
