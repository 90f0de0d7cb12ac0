// One copy of an R-Odava picture as the effect computed it for a frame:
// the four picture corners, the four border corners (the picture's own when
// the border is off), each in the order lower-left, lower-right,
// upper-right, upper-left, already transformed into layout units, and the
// copy's colour. Plain value, held in the effect's per-frame list.
#pragma once

#include "foundation/types.h"

constexpr int32_t FRAME_QUAD_POINTS = 8;
constexpr int32_t FRAME_QUAD_BORDER = 4; // first border point

struct FrameQuadC {
    Vec2C m_rPoints[FRAME_QUAD_POINTS];
    ColorC m_rColor;
};
