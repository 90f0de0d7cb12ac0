// Bilinear resampling in 16.16 fixed point; the rule is in resample.h.
// Done in two passes that give the same bits as the rule written out per
// pixel: every source row a target row needs is blended across once (the
// "top" and "bottom" values of the rule), and kept while the next target
// row still needs it; each target row then blends its two blended source
// rows, a loop over plain arrays that the compiler vectorises. Column
// offsets and weights are worked out once per call. Reentrant.
#include "builtin/image/resample.h"

#include <cstddef>
#include <vector>

namespace zx {
namespace {

constexpr uint32_t WEIGHT_ONE = 0xFFFF;
constexpr int32_t MAX_SOURCE_SIDE = 32768;

int32_t step_for(int32_t source_side, int32_t target_side) {
    return target_side > 1 ? ((source_side - 1) * 65536) / (target_side - 1) : 0;
}

// Per target pixel: where its two source pixels sit in a row, and weights.
struct ColumnC {
    size_t m_uLeft;  // byte offset of sx in a row
    size_t m_uRight; // byte offset of sx1 in a row
    uint32_t m_ui32LeftWeight;
    uint32_t m_ui32RightWeight;
};

// One source row blended across: the rule's top (or bottom) values.
struct BlendedRowC {
    int32_t m_i32SourceRow = -1;
    std::vector<uint32_t> m_rValues;
};

// BYTES 0: the pixel size is only known at run time.
template <size_t BYTES>
void blend_across(const uint8_t* row, const std::vector<ColumnC>& columns, size_t run_bytes,
                  uint32_t* out) {
    const size_t bytes = BYTES > 0 ? BYTES : run_bytes;
    for (const ColumnC& column : columns) {
        const uint8_t* left = row + column.m_uLeft;
        const uint8_t* right = row + column.m_uRight;
        for (size_t k = 0; k < bytes; ++k) {
            out[k] =
                (left[k] * column.m_ui32LeftWeight + right[k] * column.m_ui32RightWeight) >> 16;
        }
        out += bytes;
    }
}

void blend_across(const uint8_t* row, const std::vector<ColumnC>& columns, size_t bytes,
                  uint32_t* out) {
    switch (bytes) {
    case 1:
        return blend_across<1>(row, columns, bytes, out);
    case 3:
        return blend_across<3>(row, columns, bytes, out);
    case 4:
        return blend_across<4>(row, columns, bytes, out);
    default:
        return blend_across<0>(row, columns, bytes, out);
    }
}

void blend_down(const uint32_t* top, const uint32_t* bottom, uint32_t fy, uint8_t* out,
                size_t count) {
    const uint32_t top_weight = WEIGHT_ONE - fy;
    for (size_t k = 0; k < count; ++k) {
        out[k] = uint8_t((top[k] * top_weight + bottom[k] * fy) >> 16);
    }
}

} // namespace

bool resample_bilinear(int32_t bits_per_pixel, const uint8_t* source, int32_t width, int32_t height,
                       uint8_t* target, int32_t target_width, int32_t target_height) {
    if (bits_per_pixel <= 0 || bits_per_pixel % 8 != 0 || source == nullptr || target == nullptr ||
        width < 1 || height < 1 || width > MAX_SOURCE_SIDE || height > MAX_SOURCE_SIDE ||
        target_width < 1 || target_height < 1) {
        return false;
    }
    const size_t bytes = size_t(bits_per_pixel / 8);
    const size_t source_stride = size_t(width) * bytes;
    const size_t target_stride = size_t(target_width) * bytes;

    // Positions stay below 2^31 (at most (w - 1) * 65536); only the step
    // after the last one could overflow, hence the wider accumulators.
    std::vector<ColumnC> columns(static_cast<size_t>(target_width));
    const int32_t step_x = step_for(width, target_width);
    int64_t position_x = 0;
    for (ColumnC& column : columns) {
        const int32_t x = int32_t(position_x);
        const int32_t sx = x >> 16;
        const int32_t sx1 = sx + 1 < width ? sx + 1 : width - 1;
        const uint32_t fx = uint32_t(x & 0xFFFF);
        column = ColumnC{size_t(sx) * bytes, size_t(sx1) * bytes, WEIGHT_ONE - fx, fx};
        position_x += step_x;
    }

    BlendedRowC rows[2];
    for (BlendedRowC& row : rows) {
        row.m_rValues.resize(target_stride);
    }
    // The blended row for source row sy, made unless one of the two kept
    // rows already holds it; never overwrites the row named by keep.
    auto blended = [&](int32_t sy, int32_t keep) -> const uint32_t* {
        for (BlendedRowC& row : rows) {
            if (row.m_i32SourceRow == sy) {
                return row.m_rValues.data();
            }
        }
        BlendedRowC& row = rows[0].m_i32SourceRow == keep ? rows[1] : rows[0];
        blend_across(source + size_t(sy) * source_stride, columns, bytes, row.m_rValues.data());
        row.m_i32SourceRow = sy;
        return row.m_rValues.data();
    };

    const int32_t step_y = step_for(height, target_height);
    int64_t position_y = 0;
    for (int32_t j = 0; j < target_height; ++j, position_y += step_y) {
        const int32_t y = int32_t(position_y);
        const int32_t sy = y >> 16;
        const int32_t sy1 = sy + 1 < height ? sy + 1 : height - 1;
        const uint32_t* top = blended(sy, sy1);
        const uint32_t* bottom = blended(sy1, sy);
        blend_down(top, bottom, uint32_t(y & 0xFFFF), target + size_t(j) * target_stride,
                   target_stride);
    }
    return true;
}

} // namespace zx
