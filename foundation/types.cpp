/*
 * Orders and clips boxes, builds and multiplies 2D affine matrices, and rounds sizes to a power of
 * two. Clipping sorts the corners, then limits x and y independently. The static matrix makers run
 * the matching setter on a fresh matrix; each setter writes all three rows, so earlier contents
 * never leak through.
 */
#include "foundation/types.h"

#include <cmath>

Box2C Box2C::normalized() const
{
    Box2C r;
    r.m_rFirst.x = m_rFirst.x < m_rSecond.x ? m_rFirst.x : m_rSecond.x;
    r.m_rSecond.x = m_rFirst.x < m_rSecond.x ? m_rSecond.x : m_rFirst.x;
    r.m_rFirst.y = m_rFirst.y < m_rSecond.y ? m_rFirst.y : m_rSecond.y;
    r.m_rSecond.y = m_rFirst.y < m_rSecond.y ? m_rSecond.y : m_rFirst.y;
    return r;
}

namespace {
// The comparisons are written as "not >=" on purpose: a NaN coordinate is
// pulled onto the limit instead of surviving.
void clip_axis(float& lo, float& hi, float limLo, float limHi)
{
    if (!(hi >= limLo)) {
        lo = limLo;
        hi = limLo;
    }
    if (lo > limHi) {
        lo = limHi;
        hi = limHi;
    }
    if (!(lo >= limLo))
        lo = limLo;
    if (hi > limHi)
        hi = limHi;
}
} // namespace

Box2C Box2C::clipped(const Box2C& limit) const
{
    // Sorting first lets clip_axis take lo and hi as ordered ends. Comparisons with NaN are false,
    // so such corners swap: against 0..10, (5, NaN) becomes (NaN, 5) and clips to 0..5, while
    // (NaN, 5) collapses to 0..0.
    Box2C r = normalized();
    clip_axis(r.m_rFirst.x, r.m_rSecond.x, limit.m_rFirst.x, limit.m_rSecond.x);
    clip_axis(r.m_rFirst.y, r.m_rSecond.y, limit.m_rFirst.y, limit.m_rSecond.y);
    return r;
}

void Affine2C::set_identity()
{
    m_rRows[0] = {1, 0};
    m_rRows[1] = {0, 1};
    m_rRows[2] = {0, 0};
}

void Affine2C::set_trans(const Vec2C& t)
{
    set_identity();
    m_rRows[2] = t;
}

void Affine2C::set_scale(const Vec2C& s)
{
    set_identity();
    m_rRows[0].x = s.x;
    m_rRows[1].y = s.y;
}

void Affine2C::set_rot(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    m_rRows[0] = {c, s};
    m_rRows[1] = {-s, c};
    m_rRows[2] = {0, 0};
}

Affine2C Affine2C::operator*(const Affine2C& b) const
{
    Affine2C r;
    for (int i = 0; i < 3; ++i) {
        const Vec2C& a = m_rRows[i];
        r.m_rRows[i].x = a.x * b.m_rRows[0].x + a.y * b.m_rRows[1].x;
        r.m_rRows[i].y = a.x * b.m_rRows[0].y + a.y * b.m_rRows[1].y;
    }
    // Only row 2 takes b's translation. trans(1, 0) * scale(2, 2) moves by (2, 0), the reverse
    // order by (1, 0).
    r.m_rRows[2].x += b.m_rRows[2].x;
    r.m_rRows[2].y += b.m_rRows[2].y;
    return r;
}

Affine2C Affine2C::identity()
{
    Affine2C m;
    m.set_identity();
    return m;
}

Affine2C Affine2C::trans(const Vec2C& t)
{
    Affine2C m;
    m.set_trans(t);
    return m;
}

Affine2C Affine2C::scale(const Vec2C& s)
{
    Affine2C m;
    m.set_scale(s);
    return m;
}

Affine2C Affine2C::rot(float a)
{
    Affine2C m;
    m.set_rot(a);
    return m;
}

int32_t pick_power_of_two(int32_t n)
{
    // Without this a negative size would come back as 0 (n - 0 < (1 - n) / 2).
    if (n <= 1)
        return 1;
    int32_t p = 1;
    // Stop below 2^30 so a hostile size cannot overflow the doubling.
    while (p < n && p < (1 << 30))
        p <<= 1;
    // 340 gives p = 512, l = 256 and 84 < 86, so 256. Exact powers keep p; any n above 2^30
    // returns 2^30.
    const int32_t l = p / 2;
    if (n - l < (p - n) / 2)
        return l;
    return p;
}
