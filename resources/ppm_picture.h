// The dialog picture travels as a binary PPM (P6, maxval 255) resource; this
// reads its header in place. Every field is checked against the data, so a
// damaged resource gives no picture instead of a crash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/dialog_picture.h"

namespace zx {

// A picture pointing into the data (no copy); empty when the data is not a
// well-formed P6 picture of at most 4096 x 4096.
DialogPictureC picture_from_ppm(const uint8_t* data, size_t size);

} // namespace zx
