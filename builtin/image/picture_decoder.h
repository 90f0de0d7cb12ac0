// Picture decoder: turns the stored bytes of a JPEG file, a JP2 file or a raw
// JPEG-2000 code stream into the pixel layout the image importer keeps and
// uploads as a texture. libjpeg-turbo decodes JPEG, OpenJPEG decodes
// JPEG-2000, Little CMS applies embedded JPEG-2000 colour profiles.
//
// What the caller gets back:
// - The format is taken from the data, never from a file name: FF D8 FF is a
//   JPEG file, "jP  " in bytes 4-7 a JP2 file, FF 4F FF 51 a raw JPEG-2000
//   code stream. Anything else fails.
// - Pixels are sRGB. Pictures in another colour space are converted, and a
//   converted picture always comes out as three 8-bit samples per pixel
//   (R, G, B): greyscale (R = G = B whatever its precision), sYCC, e-YCC,
//   CMYK, and JPEG-2000 pictures with an embedded ICC profile (perceptual
//   intent). Channels beyond the colour ones (a grey picture's alpha) are
//   not kept by a conversion.
// - JPEG colour (YCbCr, RGB) is taken as sRGB and gives 3 bytes per pixel;
//   embedded ICC profiles of JPEG files are not applied, so pictures look as
//   they did when the document was authored. CMYK and YCCK JPEG files are
//   converted with the plain formula R = (1 - C)(1 - K) ..., reading the
//   Adobe (inverted) convention when the file carries an Adobe marker.
// - JPEG-2000 pictures that are already sRGB (or unspecified with three or
//   more components) keep every component, alpha included, with their own
//   precision: each sample takes ceil(precision / 8) bytes, most significant
//   byte first, and bytes per pixel is the sum over the components (16-bit
//   RGB gives 6). Sample values are not rescaled (a 4-bit sample stays 0-15).
// - Every component must have the first component's width and height;
//   subsampled components make the decode fail.
// - Components are interleaved per pixel in component order, rows are tightly
//   packed and bottom-up: the first bytes are the bottom row of the picture.
// - Bad input fails with a text, never crashes: sizes are checked from the
//   header before any pixel memory is taken (PICTURE_MAX_* below, for the
//   picture and for the power-of-two texture the importer resamples it to),
//   truncated data fails, corrupt data fails or decodes to whatever survives.
//
// Threading: reentrant, no shared state; pictures may be decoded on several
// threads at once. OpenJPEG runs worker threads of its own during a decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace zx {

// Largest picture decoded, far beyond any texture a player draws. The pixel
// count bounds the buffer: 64 Mi pixels of 16-bit RGBA are 512 MiB. The same
// limits bound the picture's power-of-two sides (pick_power_of_two): 10923 x
// 5462 pixels would round up to 16384 x 8192 and is refused.
constexpr int32_t PICTURE_MAX_SIDE = 16384;
constexpr int64_t PICTURE_MAX_PIXELS = 64 * 1024 * 1024;
constexpr int32_t PICTURE_MAX_COMPONENTS = 4;
// OpenJPEG sets up every tile while reading the header; a forged header with
// tens of thousands of tiles costs close to a gigabyte before any decoding.
constexpr int32_t PICTURE_MAX_TILES = 4096;

enum class PictureFormatE { UNKNOWN, JPEG, JP2, J2K };

// The format the leading bytes announce; UNKNOWN for null or short data.
PictureFormatE detect_picture_format(const uint8_t* data, size_t size);

// Frees pixel buffers with the C allocator, so the importer can keep the
// pointer next to its file bytes and free both the same way.
struct PixelFreeC {
    void operator()(uint8_t* pixels) const noexcept { std::free(pixels); }
};

struct DecodedPictureC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    int32_t m_i32BytesPerPixel = 0;
    // m_i32Width * m_i32Height * m_i32BytesPerPixel bytes, rows bottom-up,
    // from std::malloc; release() hands it over, std::free frees it.
    std::unique_ptr<uint8_t[], PixelFreeC> m_pPixels;

    size_t byte_count() const {
        return size_t(m_i32Width) * size_t(m_i32Height) * size_t(m_i32BytesPerPixel);
    }
};

// Decodes one picture. On success fills out and returns true. On failure
// leaves out empty (null pixels, zero sizes), writes a one-line reason to
// error when given, and returns false. The data is only read.
// Reasons: "no picture data", "not a JPEG or JPEG-2000 picture",
// "picture size is invalid", "picture too large: W x H",
// "too many components: N", "too many tiles: N", "components differ in size",
// "unsupported colour space", "colour conversion failed: ...",
// "out of memory", and the libraries' own texts after "JPEG: " or
// "JPEG-2000: " (truncated or corrupt data).
bool decode_picture(const uint8_t* data, size_t size, DecodedPictureC& out,
                    std::string* error = nullptr);

} // namespace zx
