// GLViewportC: the OpenGL viewport interface. Ties the document's layout box,
// the visible part of it (the viewport box) and the pixels of the drawing
// area together, converts between layout units and pixels, and sets up
// projections; every projection also sets a scissor rectangle so that an
// effect cannot draw outside its box.
//
// Owned by its driver (the window's view) or by an off-screen buffer. The
// conversions are plain arithmetic; the projection operations and `apply`
// issue OpenGL calls and need the owner's context current. Main thread.
#pragma once

#include <cstdint>

#include "device/viewport_base.h"

class GLViewportC : public ViewportBaseC {
public:
    GLViewportC() = default;
    ~GLViewportC() override = default;

    GLViewportC* create() override;                                        // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_VIEWPORT; } // slot 6
    const char* get_class_name() override { return "OpenGL Viewport"; }    // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 12
    int32_t load(ChunkReaderC* reader) override;                           // slot 13

    // A drawing area 1 pixel wide or high, or a box of zero width, would
    // divide by zero; each zero divisor is taken as 1 instead, so the bounds
    // stay finite (and the scissor, from the box, is empty anyway). set_ortho
    // treats a box of zero width or height the same way.
    void set_perspective(const Box2C& box, float fov, float aspect, float zNear, float zFar) override; // slot 14
    void set_ortho(const Box2C& box, float left, float right, float top, float bottom, float zNear,
                   float zFar) override;                                   // slot 15
    void set_ortho_pixel(const Box2C& box, float zNear, float zFar) override; // slot 16
    Vec2C client_to_layout(const Vec2C& p) override;                      // slot 17
    Vec2C layout_to_client(const Vec2C& p) override;                      // slot 18
    Vec2C delta_client_to_layout(const Vec2C& d) override;                // slot 19
    Vec2C delta_layout_to_client(const Vec2C& d) override;                // slot 20
    Box2C* get_viewport() override { return &m_rViewport; }                // slot 21
    Box2C* get_layout() override { return &m_rLayout; }                    // slot 22
    int32_t get_width() override { return m_iWidth; }                      // slot 23
    int32_t get_height() override { return m_iHeight; }                    // slot 24
    float get_pixel_aspect() override { return m_fPixelAspect; }           // slot 25
    void set_pixel_aspect(float aspect) override { m_fPixelAspect = aspect; } // slot 26
    void set_dimension(int32_t x, int32_t y, int32_t width, int32_t height) override; // slot 27
    void set_viewport(const Box2C& box) override;                         // slot 28
    void set_layout(const Box2C& box) override;                           // slot 29
    void apply() override;                                                // slot 30

    // Last state, for tools and tests.
    int32_t get_projection_kind() const { return m_iProjection; }
    const int32_t* get_scissor() const { return m_iScissor; }       // x, y, width, height
    const double* get_projection_bounds() const { return m_dProjection; } // l, r, b, t, near, far
    int32_t get_x() const { return m_iX; }
    int32_t get_y() const { return m_iY; }

private:
    void recompute_scales();
    void set_scissor_from_box(const Box2C& box);

    Box2C m_rViewport;
    Box2C m_rLayout;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    int32_t m_iX = 0;
    int32_t m_iY = 0;
    double m_dLayoutPerPixelX = 0.0;
    double m_dLayoutPerPixelY = 0.0;
    double m_dPixelsPerUnitX = 0.0;
    double m_dPixelsPerUnitY = 0.0;
    float m_fPixelAspect = 1.0f;
    int32_t m_iProjection = 0;
    int32_t m_iScissor[4] = {0, 0, 1, 1};
    double m_dProjection[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
};
