// Shared pieces of the importers' OpenGL tests: the real OpenGL driver on
// the headless surface, in a device set of its own, showing a layout of the
// window's size; a textured quad drawn over the whole window; frames read
// back bottom row first.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/device_set.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_viewport.h"

namespace importtest {

constexpr int32_t WINDOW_SIDE = 64;

class HeadlessImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
        m_pDevice = new GLDeviceC();
        const Box2C box({0, 0}, {float(WINDOW_SIDE), float(WINDOW_SIDE)});
        m_pDevice->get_view()->set_viewport(box);
        m_pDevice->get_view()->set_layout(box);
        m_pDevices = new DeviceSetC();
        m_pDevices->register_interface(m_pDevice);
        ASSERT_TRUE(m_pDevice->init_device(nullptr, nullptr, 0, DEVICE_MODE_WINDOW, WINDOW_SIDE, WINDOW_SIDE, 32,
                                           nullptr));
        m_pDevice->activate();
    }
    // Importables holding textures or buffers go first (TearDown of the
    // derived fixture), the device with its context last.
    void TearDown() override
    {
        delete m_pDevices;
        m_pDevices = nullptr;
        m_pDevice = nullptr;
    }

    // The window cleared to black, then one quad over it textured with
    // whatever is bound, s running from s0 to s1 left to right and t from 0
    // to 1 bottom to top.
    void draw_textured_window(float s0 = 0.0f, float s1 = 1.0f)
    {
        m_pDevice->activate();
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, WINDOW_SIDE, 0, WINDOW_SIDE, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        const float side = float(WINDOW_SIDE);
        glBegin(GL_QUADS);
        glTexCoord2f(s0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(s1, 0);
        glVertex2f(side, 0);
        glTexCoord2f(s1, 1);
        glVertex2f(side, side);
        glTexCoord2f(s0, 1);
        glVertex2f(0, side);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        m_pDevice->flip();
    }

    // RGB of the window at (x, y), y counted from the bottom.
    std::vector<int32_t> window_pixel(int32_t x, int32_t y)
    {
        std::vector<uint8_t> rgba;
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_TRUE(m_pDevice->read_frame(&rgba, &w, &h, false));
        if (x < 0 || y < 0 || x >= w || y >= h)
            return {};
        const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    GLDeviceC* m_pDevice = nullptr;
    DeviceSetC* m_pDevices = nullptr;
};

// Each sample within `tolerance` of the colour.
inline ::testing::AssertionResult near_rgb(const std::vector<int32_t>& pixel, const std::vector<uint32_t>& colour,
                                           int32_t tolerance)
{
    if (pixel.size() != 3)
        return ::testing::AssertionFailure() << "no pixel";
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - int32_t(colour[c])) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << pixel[0] << ", " << pixel[1] << ", " << pixel[2]
                                                 << ") is not near (" << colour[0] << ", " << colour[1] << ", "
                                                 << colour[2] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace importtest
