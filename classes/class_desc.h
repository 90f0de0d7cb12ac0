// Class descriptor interface: how the registry learns about a class and
// creates its objects. Descriptors are static objects of the executable or of
// a plug-in library; nobody deletes them. Slot order is binding for plug-ins.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class SharedBlockC;

namespace PluginClass {

// Values of `get_class_type`.
constexpr int32_t CLASS_TYPE_EFFECT = 1;
constexpr int32_t CLASS_TYPE_IMPORTER = 2;
constexpr int32_t CLASS_TYPE_DEVICE = 3;
constexpr int32_t CLASS_TYPE_SCENE_TO_IMAGE = 4;
constexpr int32_t CLASS_TYPE_SCENE = 5;

class ClassDescC {
public:
    virtual ~ClassDescC() = default;                           // slot 0
    virtual SharedBlockC* create() = 0;                        // slot 1
    virtual int32_t get_class_type() = 0;                      // slot 2
    virtual ClassIdentC get_class_id() = 0;                    // slot 3
    virtual FamilyIdentC get_super_class_id() = 0;             // slot 4
    virtual const char* get_name() = 0;                        // slot 5
    virtual const char* get_description() = 0;                // slot 6
    virtual const char* get_author() = 0;                      // slot 7
    virtual const char* get_rights_notice() = 0;               // slot 8
    virtual const char* get_web_address() = 0;                 // slot 9
    virtual const char* get_help_file() = 0;                   // slot 10
    virtual int32_t get_extension_count() = 0;                 // slot 11
    virtual const char* get_extension(int32_t index) = 0;      // slot 12
    virtual int32_t get_required_device_count() = 0;           // slot 13
    virtual const ClassIdentC* get_required_device(int32_t index) = 0; // slot 14
};

} // namespace PluginClass

// Texts of this project's own classes (author, rights notice, web address).
namespace zx {
constexpr const char* BUILD_AUTHOR = "The Zorbanex Player team";
constexpr const char* BUILD_RIGHTS = "Copyright (c) 2026 The Zorbanex Player team";
constexpr const char* BUILD_WEB = "https://zorbanex.invalid/player";
} // namespace zx
