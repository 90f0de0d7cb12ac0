// Viewport family interface: maps the layout onto the drawing area's pixels
// and sets projections with scissor rectangles. Slots 14 to 30.
#pragma once

#include "device/device_base.h"
#include "foundation/types.h"

class ViewportBaseC : public DeviceBaseC {
public:
    FamilyIdentC get_super_class_id() override { return FAMILY_VIEWPORT; } // slot 5

    virtual void set_perspective(const Box2C& box, float fov, float aspect, float zNear, float zFar) = 0; // slot 14
    virtual void set_ortho(const Box2C& box, float left, float right, float top, float bottom,
                           float zNear, float zFar) = 0;                     // slot 15
    virtual void set_ortho_pixel(const Box2C& box, float zNear, float zFar) = 0; // slot 16
    virtual Vec2C client_to_layout(const Vec2C& p) = 0;                  // slot 17
    virtual Vec2C layout_to_client(const Vec2C& p) = 0;                  // slot 18
    virtual Vec2C delta_client_to_layout(const Vec2C& d) = 0;            // slot 19
    virtual Vec2C delta_layout_to_client(const Vec2C& d) = 0;            // slot 20
    virtual Box2C* get_viewport() = 0;                                   // slot 21
    virtual Box2C* get_layout() = 0;                                     // slot 22
    virtual int32_t get_width() = 0;                                     // slot 23
    virtual int32_t get_height() = 0;                                    // slot 24
    virtual float get_pixel_aspect() = 0;                                // slot 25
    virtual void set_pixel_aspect(float aspect) = 0;                     // slot 26
    virtual void set_dimension(int32_t x, int32_t y, int32_t width, int32_t height) = 0; // slot 27
    virtual void set_viewport(const Box2C& box) = 0;                     // slot 28
    virtual void set_layout(const Box2C& box) = 0;                       // slot 29
    virtual void apply() = 0;                                            // slot 30
};
