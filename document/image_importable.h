// Image importables: pictures that effects lay out and bind as a texture.
#pragma once

#include "document/importable.h"

class DeviceBaseC;

constexpr uint32_t IMAGE_FLAG_CLAMP = 0x10;  // clamped wrapping instead of repeat
constexpr uint32_t IMAGE_FLAG_LINEAR = 0x20; // linear instead of nearest filtering

class ImageImportableC : public ImportableC {
public:
    using ImportableC::ImportableC;

    FamilyIdentC get_super_class_id() override { return FAMILY_IMAGE; } // slot 25
    virtual float get_width() = 0;                                       // slot 35
    virtual float get_height() = 0;                                      // slot 36
    virtual int32_t get_data_width() = 0;                                // slot 37
    virtual int32_t get_data_height() = 0;                               // slot 38
    virtual int32_t get_data_pitch() = 0;                                // slot 39
    virtual int32_t get_data_bpp() = 0;                                  // slot 40
    virtual void* get_data() = 0;                                        // slot 41
    virtual void bind_texture(DeviceBaseC* device, uint32_t flags) = 0;  // slot 42
};
