// Image importables of the image plug-in group that keep their picture as an
// OpenGL texture of their own: two operations appended after the last slot of
// ImageImportableC. No data. The texture exists from the first bind or
// `get_texture` until `release_texture`; both need the OpenGL context
// current, so they run on the main thread only. Slot order is binding.
#pragma once

#include <cstdint>

#include "document/image_importable.h"

class TextureImageC : public ImageImportableC {
public:
    using ImageImportableC::ImageImportableC;

    // The texture name, bound to GL_TEXTURE_2D. Creates the texture (and sets
    // *created true) when none exists, else binds it (*created false).
    virtual uint32_t get_texture(DeviceBaseC* device, bool* created) = 0; // slot 43
    // Deletes the texture when one exists; the next use creates it again.
    virtual void release_texture(DeviceBaseC* device) = 0;                // slot 44
};
