// Bilinear resampling of a picture's pixel buffer to another size, as the
// image importer does once per load to reach power-of-two texture sides.
// Integer 16.16 fixed point on 32-bit signed ints, every byte of a pixel on
// its own, bit for bit the importer's rule:
//   step x = ((w - 1) * 65536) / (W - 1), step y likewise; target column i
//   samples x = i * step x, sx = x >> 16, fx = x & 0xFFFF (rows alike);
//   sx1 = min(sx + 1, w - 1), sy1 = min(sy + 1, h - 1);
//   top    = (p(sx,sy)  * (0xFFFF - fx) + p(sx1,sy)  * fx) >> 16
//   bottom = (p(sx,sy1) * (0xFFFF - fx) + p(sx1,sy1) * fx) >> 16
//   result = (top * (0xFFFF - fy) + bottom * fy) >> 16
// The weights sum to 0xFFFF, not 0x10000, so each of the two passes takes a
// full-weight 255 one lower: a pixel sampled exactly comes out 255 -> 253.
// Edge rules:
// - A target side of 1 has step 0: it samples the first source column/row.
// - Any whole number of bytes per pixel works (8, 24, 32 bits, and others
//   such as 16-bit samples, each byte still interpolated on its own).
// - Bits per pixel that are not a positive multiple of 8, sides below 1, or
//   source sides above 32768 (the 16.16 step would overflow) are refused:
//   false is returned and the target is left untouched.
// Buffers are tightly packed rows; the row order is whatever the caller
// keeps (the importer's rows are bottom-up). Pure function, reentrant.
#pragma once

#include <cstdint>

namespace zx {

bool resample_bilinear(int32_t bits_per_pixel, const uint8_t* source, int32_t width, int32_t height,
                       uint8_t* target, int32_t target_width, int32_t target_height);

} // namespace zx
