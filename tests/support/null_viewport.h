// NullViewportC: the viewport of the null graphics device and of its
// buffers. Keeps the layout box, the viewport box and the drawing area's
// size and converts between layout units and pixels as the OpenGL viewport
// does; the projections set nothing, they are only recorded. Every call
// that changes something goes to the call record as "<name> <call>
// <arguments>"; the getters and conversions, and what its owner does to it
// (the area's size), are not recorded.
//
// Owned by its device or buffer, which names it ("viewport", "buffer
// 512x512 viewport"). Starts as the document default: both boxes
// (0,0)-(640,480) on a 640 x 480 area, where layout units are pixels.
#pragma once

#include <cstdint>
#include <string>

#include "device/viewport_base.h"

namespace zxtest {

class NullViewportC : public ViewportBaseC {
public:
    explicit NullViewportC(std::string name = "viewport");

    NullViewportC* create() override { return new NullViewportC(m_sName); } // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_VIEWPORT; } // slot 6
    const char* get_class_name() override { return "Null Viewport"; }      // slot 7
    int32_t save(ChunkWriterC*) override { return 0; }                     // slot 12
    int32_t load(ChunkReaderC*) override { return 0; }                     // slot 13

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
    int32_t get_width() override { return m_i32Width; }                    // slot 23
    int32_t get_height() override { return m_i32Height; }                  // slot 24
    float get_pixel_aspect() override { return m_fPixelAspect; }           // slot 25
    void set_pixel_aspect(float aspect) override;                         // slot 26
    void set_dimension(int32_t x, int32_t y, int32_t width, int32_t height) override; // slot 27
    void set_viewport(const Box2C& box) override;                         // slot 28
    void set_layout(const Box2C& box) override;                           // slot 29
    void apply() override;                                                // slot 30

    const std::string& get_name() const { return m_sName; }
    void set_name(std::string name) { m_sName = std::move(name); }
    // Without recording, as the owner's own doing: the drawing area (the
    // device's init_device and set_size) and, for a buffer's `init`, both
    // boxes as well.
    void set_area(int32_t x, int32_t y, int32_t width, int32_t height);
    void reset(int32_t width, int32_t height);

private:
    // Layout units per pixel (0 when the area or the box has no extent).
    double units_per_pixel_x() const;
    double units_per_pixel_y() const;

    std::string m_sName;
    Box2C m_rViewport;
    Box2C m_rLayout;
    int32_t m_i32X = 0;
    int32_t m_i32Y = 0;
    int32_t m_i32Width = 640;
    int32_t m_i32Height = 480;
    float m_fPixelAspect = 1.0f;
};

// A box as the record writes it: "x0 y0 x1 y1".
std::string box_text(const Box2C& box);

} // namespace zxtest
