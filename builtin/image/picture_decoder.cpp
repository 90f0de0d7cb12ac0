// Picture decoder front: recognises the format from the leading bytes and
// hands the data to the JPEG or the JPEG-2000 back end; holds the size limit
// and the allocation both back ends use. Reentrant.
#include "builtin/image/picture_decoder.h"

#include "builtin/image/picture_decoder_internal.h"
#include "foundation/types.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace zx {

PictureFormatE detect_picture_format(const uint8_t* data, size_t size) {
    if (data == nullptr) {
        return PictureFormatE::UNKNOWN;
    }
    // Each size test stands before the byte reads it guards, and && stops at the first false, so
    // short data falls through to UNKNOWN without a read past its end.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return PictureFormatE::JPEG;
    }
    // The first four bytes are not compared; only bytes 4-7 decide, hence the minimum of 8.
    if (size >= 8 && std::memcmp(data + 4, "jP  ", 4) == 0) {
        return PictureFormatE::JP2;
    }
    if (size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51) {
        return PictureFormatE::J2K;
    }
    return PictureFormatE::UNKNOWN;
}

bool decode_picture(const uint8_t* data, size_t size, DecodedPictureC& out, std::string* error) {
    // Emptying the result first frees pixels left from an earlier decode, so the failures returned
    // from this function itself leave nothing stale behind.
    out = DecodedPictureC{};
    if (data == nullptr || size == 0) {
        return picture::fail(error, "no picture data");
    }
    switch (detect_picture_format(data, size)) {
    case PictureFormatE::JPEG:
        return picture::decode_jpeg(data, size, out, error);
    case PictureFormatE::JP2:
        return picture::decode_jpeg2000(data, size, true, out, error);
    case PictureFormatE::J2K:
        return picture::decode_jpeg2000(data, size, false, out, error);
    case PictureFormatE::UNKNOWN:
        break;
    }
    return picture::fail(error, "not a JPEG or JPEG-2000 picture");
}

namespace picture {

bool fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

bool check_size(int64_t width, int64_t height, char* text, size_t text_size) {
    if (width <= 0 || height <= 0) {
        std::snprintf(text, text_size, "picture size is invalid");
        return false;
    }
    // The importer resamples to power-of-two sides, which may round a side
    // up: that texture has to fit the limits as well.
    const int64_t textureWidth = width <= PICTURE_MAX_SIDE ? pick_power_of_two(int32_t(width)) : width;
    // A side above the limit stays as it is, because the cast to int32_t is only sure to keep the
    // value within the limit; the test below refuses it anyway.
    const int64_t textureHeight = height <= PICTURE_MAX_SIDE ? pick_power_of_two(int32_t(height)) : height;
    // The sides are tested before the products, so neither product can exceed 16384 * 16384 and
    // overflow. For example, 10923 x 5462 is 59,661,426 pixels and passes the first product test,
    // but its 16384 x 8192 texture has 134,217,728, above the limit of 67,108,864.
    if (width > PICTURE_MAX_SIDE || height > PICTURE_MAX_SIDE || width * height > PICTURE_MAX_PIXELS ||
        textureWidth > PICTURE_MAX_SIDE || textureHeight > PICTURE_MAX_SIDE ||
        textureWidth * textureHeight > PICTURE_MAX_PIXELS) {
        std::snprintf(text, text_size, "picture too large: %lld x %lld",
                      static_cast<long long>(width), static_cast<long long>(height));
        return false;
    }
    return true;
}

uint8_t* allocate_pixels(int64_t width, int64_t height, int64_t bytes_per_pixel) {
    if (width <= 0 || height <= 0 || bytes_per_pixel <= 0 || width > PICTURE_MAX_SIDE ||
        height > PICTURE_MAX_SIDE || bytes_per_pixel > 4 * PICTURE_MAX_COMPONENTS) {
        return nullptr;
    }
    // With the bounds above, the product is at most 16384 * 16384 * 16 = 2^32, which fits 64 bits
    // but is one more than a 32-bit size_t can hold.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bytes_per_pixel);
    if (bytes > std::numeric_limits<size_t>::max()) {
        return nullptr;
    }
    // The memory is uninitialised and belongs to the caller, who must release it with std::free,
    // as PixelFreeC does.
    return static_cast<uint8_t*>(std::malloc(size_t(bytes)));
}

} // namespace picture
} // namespace zx
