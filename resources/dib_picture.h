// The dialog picture as a Windows program carries it: bitmap 196, a device
// independent bitmap (BITMAPINFOHEADER, then the pixels; no file header),
// 24 bits per pixel, rows bottom-up, each padded to 4 bytes. `pack` makes
// one from the PPM it is given; the reverse turns such a bitmap back into
// the top-down RGB the dialogs take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/dialog_picture.h"

namespace zx {

constexpr size_t DIB_HEADER_SIZE = 40;

// The bitmap of a usable picture; empty when the picture is not usable.
std::vector<uint8_t> dib_from_picture(const DialogPictureC& picture);

// An uncompressed 24-bit bitmap (rows bottom-up or top-down) as top-down RGB
// in `rgb`, which the picture points into; an empty picture when the bytes
// are not such a bitmap of at most 4096 x 4096.
DialogPictureC picture_from_dib(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb);

} // namespace zx
