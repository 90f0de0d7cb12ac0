/*
 * Draws additive squares and, if wanted, fading streaks behind them, all computed anew from the
 * seed, the star's number and the time. unit_hash gives a star four fixed numbers, used for its
 * angle, its distance from the axis, its starting phase and its share of the speed. render turns
 * the phase into a depth and divides by it, so stars spread outward, grow and brighten as they
 * approach. Squares and streaks are separate passes that have to compute the same angle, distance
 * and phase for a star.
 */
#include "starfield_effect.h"

#include <GL/gl.h>

#include <cmath>

#include "animation/param.h"
#include "foundation/frame_time.h"

namespace {
constexpr int32_t MAX_STARS = 20000;

// A small hash turning (seed, star, component) into a number in [0, 1).
float unit_hash(uint32_t seed, uint32_t star, uint32_t component)
{
    // Unsigned arithmetic wraps by definition, so equal inputs give equal bits on every platform;
    // a different multiplier for each input keeps swapped values from simply cancelling out.
    uint32_t h = seed * 0x9E3779B1u ^ star * 0x85EBCA77u ^ component * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Only the upper 24 bits are kept because a float holds them exactly; the largest result,
    // 16777215 / 16777216, stays below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}
} // namespace

ZugStarfieldC::ZugStarfieldC()
{
    ParamListGroupC* g = add_group("Stars");
    m_pCount = new IntParamC(g, "Count", 400, 0, 1, true, 0, MAX_STARS, 10);
    m_pSpeed = new FloatParamC(g, "Speed", 0.5f, 1, 1, true, 0.0f, 0.0f, 0.01f);
    m_pSize = new FloatParamC(g, "Size", 3.0f, 2, 1, true, 0.0f, 64.0f, 0.1f);
    m_pTrail = new FloatParamC(g, "Trail", 0.05f, 3, 1, true, 0.0f, 1.0f, 0.01f);
    m_pColor = new ColorParamC(g, "Color", ColorC{0.9f, 0.95f, 1.0f, 1.0f}, 4, 16, true);
    m_pCentre = new Vec2ParamC(g, "Centre", Vec2C(0.5f, 0.5f), 5, 129, true, Vec2C(), Vec2C(), 0.01f);
    m_pSeed = new IntParamC(g, "Seed", 1, 6, 1, false, 0, 0, 1);
    for (ParamC* p : {static_cast<ParamC*>(m_pCount), static_cast<ParamC*>(m_pSpeed),
                      static_cast<ParamC*>(m_pSize), static_cast<ParamC*>(m_pTrail),
                      static_cast<ParamC*>(m_pColor), static_cast<ParamC*>(m_pCentre),
                      static_cast<ParamC*>(m_pSeed)})
        g->add_param(p);
}

ZugStarfieldC::ZugStarfieldC(EditableBlockC* liveObject) : ZugEffectBaseC(liveObject) {}

ParamC* ZugStarfieldC::get_default_param(int32_t role)
{
    return role == DEFAULT_PARAM_POSITION ? m_pCentre : nullptr;
}

void ZugStarfieldC::render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    // m_pCount stands for all seven parameters: one constructor sets them together, the other
    // leaves them all null.
    if (!m_pCount || !frameTime)
        return;
    const int32_t count = m_pCount->value_at(time);
    const float speed = m_pSpeed->value_at(time);
    const float size = m_pSize->value_at(time);
    const float trail = m_pTrail->value_at(time);
    const ColorC colour = m_pColor->value_at(time);
    const Vec2C centre = m_pCentre->value_at(time);
    const uint32_t seed = static_cast<uint32_t>(m_pSeed->value_at(time));
    Box2C l;
    if (!project_layout(devices, &l) || count <= 0)
        return;

    const float w = l.m_rSecond.x - l.m_rFirst.x;
    const float h = l.m_rSecond.y - l.m_rFirst.y;
    const float cx = l.m_rFirst.x + centre.x * w;
    const float cy = l.m_rFirst.y + centre.y * h;
    // Half the longer side, used for both axes, so the field stays round in a layout that is not
    // square.
    const float reach = 0.5f * std::max(w, h);
    // Seconds from ticks at a rate of 1: the stars move in real time.
    const double seconds = frameTime->convert_from_ticks(time, 1.0);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Adding light makes overlapping stars brighter and lets them be drawn in any order without
    // sorting by depth.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLineWidth(1.0f);

    glBegin(GL_QUADS);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = static_cast<uint32_t>(i);
        const float a = unit_hash(seed, s, 0) * 6.2831853f;
        const float r = 0.05f + unit_hash(seed, s, 1);
        // The last factor runs from 0.6 to just under 1.4. With a start of 0.3, speed 0.5 and a
        // factor of 1, two seconds give a phase of 1.3; the fraction 0.3 becomes depth 0.7. Double
        // precision keeps that fraction fine at late times.
        const double phase = unit_hash(seed, s, 2) + seconds * speed * (0.6 + 0.8 * unit_hash(seed, s, 3));
        const float z = 1.0f - static_cast<float>(phase - std::floor(phase)); // 1 far ... 0 near
        // The offset keeps the divisor above zero at depth 0. The scale 0.25 / zz grows from about
        // 0.24 at the far end to 6.25 at the near end.
        const float zz = 0.04f + z;
        const float x = cx + std::cos(a) * r * reach * 0.25f / zz;
        const float y = cy + std::sin(a) * r * reach * 0.25f / zz;
        // Brightness is 0 at depth 1, so a star that wraps from near to far fades in instead of
        // popping up.
        const float bright = (1.0f - z) * (1.0f - z);
        // At size 3 the half side grows from 0.45 at the far end to 2.25 at the near end.
        const float half = 0.5f * size * (0.3f + 1.2f * (1.0f - z));
        glColor4f(colour.r, colour.g, colour.b, colour.a * bright);
        glVertex2f(x - half, y - half);
        glVertex2f(x + half, y - half);
        glVertex2f(x + half, y + half);
        glVertex2f(x - half, y + half);
    }
    glEnd();

    if (trail > 0.0f) {
        glBegin(GL_LINES);
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t s = static_cast<uint32_t>(i);
            // These lines repeat the first pass; a formula changed in only one of the two would
            // part the streaks from their stars.
            const float a = unit_hash(seed, s, 0) * 6.2831853f;
            const float r = 0.05f + unit_hash(seed, s, 1);
            const double phase = unit_hash(seed, s, 2) + seconds * speed * (0.6 + 0.8 * unit_hash(seed, s, 3));
            const float z = 1.0f - static_cast<float>(phase - std::floor(phase));
            const float z0 = 0.04f + z;
            // The tail lies deeper by the trail length, capped at the far end: depth 0.98 with
            // trail 0.05 stops at 1.
            const float z1 = 0.04f + std::min(1.0f, z + trail);
            const float bright = (1.0f - z) * (1.0f - z);
            glColor4f(colour.r, colour.g, colour.b, colour.a * bright);
            glVertex2f(cx + std::cos(a) * r * reach * 0.25f / z0, cy + std::sin(a) * r * reach * 0.25f / z0);
            glColor4f(colour.r, colour.g, colour.b, 0.0f);
            glVertex2f(cx + std::cos(a) * r * reach * 0.25f / z1, cy + std::sin(a) * r * reach * 0.25f / z1);
        }
        glEnd();
    }
    glPopAttrib();
}
