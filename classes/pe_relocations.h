// Base relocations of a PE32+ image being mapped: the walk over the
// relocation blocks that moves every absolute address by the distance
// between the base the image is mapped at and the base it was linked for.
// Entries of type 10 (64-bit) and 3 (32-bit, low half of the distance) are
// applied, type 0 is padding; any other type refuses the image, as does a
// block or a target word outside the image.
#pragma once

#include <cstdint>

#include "classes/pe_error.h"
#include "classes/pe_image.h"

namespace zx {

constexpr uint16_t PE_RELOCATION_ABSOLUTE = 0;
constexpr uint16_t PE_RELOCATION_HIGHLOW = 3;
constexpr uint16_t PE_RELOCATION_DIR64 = 10;

// Applies the relocations of `image` to its mapped bytes (size_of_image()
// of them at `mapped`), which move by `delta` (mapped base minus preferred
// base, modulo 2^64). The blocks are walked and checked even when delta is
// 0, so an image is refused or accepted wherever it lands. An image without
// relocations can only stay at its preferred base. On failure the mapped
// bytes may be partly relocated.
bool apply_pe_relocations(const PeImageC& image, uint8_t* mapped, uint64_t delta, PeFaultC& fault);

} // namespace zx
