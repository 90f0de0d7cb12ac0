// Shared helpers of the OpenGL tests: a headless driver showing a layout of
// its own size, frames read back, pixels compared as packed RGBA.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "gldevice/gl_device.h"
#include "gldevice/gl_viewport.h"

namespace gltest {

constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

// A frame read back bottom row first: at(x, y) uses OpenGL window coordinates.
struct FrameC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    std::vector<uint8_t> m_rPixels;

    uint32_t at(int32_t x, int32_t y) const
    {
        const uint8_t* p = &m_rPixels[(static_cast<size_t>(y) * m_i32Width + x) * 4];
        return rgba(p[0], p[1], p[2], p[3]);
    }
    // Pixels whose colour differs from `background`.
    std::set<std::pair<int32_t, int32_t>> marked(uint32_t background) const
    {
        std::set<std::pair<int32_t, int32_t>> out;
        for (int32_t y = 0; y < m_i32Height; ++y)
            for (int32_t x = 0; x < m_i32Width; ++x)
                if (at(x, y) != background)
                    out.insert({x, y});
        return out;
    }
};

inline FrameC grab(GLDeviceC* device)
{
    FrameC f;
    EXPECT_TRUE(device->read_frame(&f.m_rPixels, &f.m_i32Width, &f.m_i32Height, false));
    return f;
}

// Depth and stencil of the window framebuffer at one pixel (the window's
// framebuffer must be bound, as after activate).
inline float depth_at(int32_t x, int32_t y)
{
    float d = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

inline int32_t stencil_at(int32_t x, int32_t y)
{
    uint8_t s = 0xEE;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
}

// One frame as the player draws it, for a layout of w x h filling the
// drawing area: the device's clear with `layout` red, then through the
// viewport the layout in green with a blue square of `corner` units in each
// of its corners. Not flipped: read it back before the swap.
inline void draw_layout_frame(GLDeviceC* d, int32_t w, int32_t h, float corner)
{
    d->activate();
    const ColorC red{1, 0, 0, 1};
    d->clear(15, &red, 1.0f, 0);
    d->push_state();
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    d->get_view()->set_ortho(Box2C({0, 0}, {fw, fh}), 0, fw, fh, 0, -1, 1);
    const auto quad = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    };
    glDisable(GL_DEPTH_TEST);
    glColor3f(0, 1, 0);
    quad(0, 0, fw, fh);
    glColor3f(0, 0, 1);
    quad(0, 0, corner, corner);
    quad(fw - corner, 0, fw, corner);
    quad(0, fh - corner, corner, fh);
    quad(fw - corner, fh - corner, fw, fh);
    d->pop_state();
}

// Checks a frame drawn by draw_layout_frame: the area the view covers shows
// the whole layout (blue at its four corners, green inside), everything
// around it is black.
inline void expect_whole_frame_in_black_bars(const FrameC& f, GLViewportC& view)
{
    const int32_t x0 = view.get_x();
    const int32_t y0 = view.get_y();
    const int32_t x1 = x0 + view.get_width() - 1;
    const int32_t y1 = y0 + view.get_height() - 1;
    ASSERT_GE(x0, 0);
    ASSERT_GE(y0, 0);
    ASSERT_LT(x1, f.m_i32Width);
    ASSERT_LT(y1, f.m_i32Height);
    const uint32_t blue = rgba(0, 0, 255);
    const uint32_t green = rgba(0, 255, 0);
    const uint32_t black = rgba(0, 0, 0);
    EXPECT_EQ(f.at(x0, y0), blue);
    EXPECT_EQ(f.at(x1, y0), blue);
    EXPECT_EQ(f.at(x0, y1), blue);
    EXPECT_EQ(f.at(x1, y1), blue);
    EXPECT_EQ(f.at((x0 + x1) / 2, (y0 + y1) / 2), green);
    size_t bars = 0;
    size_t notBlack = 0;
    for (int32_t y = 0; y < f.m_i32Height; ++y)
        for (int32_t x = 0; x < f.m_i32Width; ++x)
            if (x < x0 || x > x1 || y < y0 || y > y1) {
                ++bars;
                notBlack += f.at(x, y) != black;
            }
    EXPECT_EQ(notBlack, 0u) << "of " << bars << " bar pixels";
}

class HeadlessDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS); }
    void TearDown() override { release_block(m_pDevice); }

    // A driver whose layout and viewport are (0, 0) to (w, h), as the player
    // sets them, in a window of `windowW` x `windowH` (default: the same).
    GLDeviceC* open(int32_t w, int32_t h, int32_t windowW = 0, int32_t windowH = 0)
    {
        GLDeviceC* d = new GLDeviceC();
        const Box2C box({0, 0}, {static_cast<float>(w), static_cast<float>(h)});
        d->get_view()->set_viewport(box);
        d->get_view()->set_layout(box);
        const bool ok = d->init_device(nullptr, nullptr, 123, DEVICE_MODE_WINDOW, windowW ? windowW : w,
                                       windowH ? windowH : h, 32, nullptr);
        EXPECT_TRUE(ok);
        if (ok)
            d->activate();
        if (!m_pDevice)
            m_pDevice = d;
        return d;
    }

    // Takes every waiting message; returns their ids in order.
    static std::vector<uint32_t> drain(GLDeviceC* d)
    {
        std::vector<uint32_t> ids;
        uint32_t id = 0;
        while (d->get_window() && ids.size() < 64 && d->get_window()->peek_message(&id))
            ids.push_back(id);
        return ids;
    }

    GLDeviceC* m_pDevice = nullptr;
};

} // namespace gltest
