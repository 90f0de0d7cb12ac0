// Pieces the picture decoder's back ends share: the size check every decoder
// makes from its header, the pixel allocation, the error texts, and the
// conversions of decoded JPEG-2000 sample planes into the bottom-up output.
// Private to builtin/image; the public contract is picture_decoder.h.
// Everything here is reentrant.
#pragma once

#include "builtin/image/picture_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zx::picture {

// Writes text to error when the caller asked for it; always returns false so
// that failure paths read "return fail(error, ...)".
bool fail(std::string* error, std::string text);

// Checks a header's picture size against the limits. Otherwise writes
// "picture size is invalid" or "picture too large: W x H" into text.
bool check_size(int64_t width, int64_t height, char* text, size_t text_size);
constexpr size_t SIZE_TEXT_LENGTH = 64;

// Pixel memory from the C allocator, or null (out of memory or a size that
// does not fit).
uint8_t* allocate_pixels(int64_t width, int64_t height, int64_t bytes_per_pixel);

bool decode_jpeg(const uint8_t* data, size_t size, DecodedPictureC& out, std::string* error);
bool decode_jpeg2000(const uint8_t* data, size_t size, bool jp2_file, DecodedPictureC& out,
                     std::string* error);

// CMYK row from libjpeg into RGB. Adobe files store inverted samples
// (255 = no ink), others store ink amounts.
void cmyk_row_to_rgb(const uint8_t* cmyk, uint8_t* rgb, int32_t width, bool adobe_inverted);

// One decoded JPEG-2000 component: top-down rows of width samples.
struct PlaneC {
    const int32_t* m_pData = nullptr;
    int32_t m_i32Precision = 8;
    bool m_bSigned = false;
};

// Decoded JPEG-2000 samples of equal-sized components, as OpenJPEG leaves
// them, and the bottom-up output they go to.
struct PlaneSetC {
    PlaneC m_rPlanes[PICTURE_MAX_COMPONENTS];
    int32_t m_i32Count = 0;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

// The colour conversions: each writes 3 bytes (8-bit R, G, B) per pixel into
// rgb, bottom row first. sYCC and e-YCC need 3 planes, CMYK 4.
void grey_to_rgb(const PlaneSetC& planes, uint8_t* rgb);
void ycc_to_rgb(const PlaneSetC& planes, uint8_t* rgb);
void cmyk_to_rgb(const PlaneSetC& planes, uint8_t* rgb);
// Through an ICC profile with Little CMS; fails with
// "colour conversion failed: ..." when the profile is unusable.
bool icc_to_rgb(const PlaneSetC& planes, const uint8_t* profile, size_t profile_size, uint8_t* rgb,
                std::string* error);

} // namespace zx::picture
