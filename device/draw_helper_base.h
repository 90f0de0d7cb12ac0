// GUI drawing family interface: flat 2D marks in layout coordinates.
// Slots 14 to 26.
#pragma once

#include "device/device_base.h"
#include "foundation/types.h"

class BitmapFontC;

class DrawHelperBaseC : public DeviceBaseC {
public:
    FamilyIdentC get_super_class_id() override { return FAMILY_GUI_DRAW; } // slot 5

    virtual void fill_layout(const ColorC* color) = 0;                   // slot 14
    virtual void begin_gui_draw() = 0;                                   // slot 15
    virtual void end_gui_draw() = 0;                                     // slot 16
    virtual void use_font(const BitmapFontC* font) = 0;                  // slot 17
    virtual void draw_text(const Vec2C* position, const char* text) = 0; // slot 18
    virtual void set_color(const ColorC* color) = 0;                     // slot 19
    virtual void set_point_size(float size) = 0;                         // slot 20
    virtual void draw_line(const Vec2C* a, const Vec2C* b) = 0;          // slot 21
    virtual void draw_point(const Vec2C* p) = 0;                         // slot 22
    virtual void draw_grid(float width, float height, float spacing) = 0; // slot 23
    virtual void draw_selection_box(const Vec2C* a, const Vec2C* b) = 0; // slot 24
    virtual void draw_box(const Vec2C* a, const Vec2C* b) = 0;           // slot 25
    virtual void draw_marker(const Vec2C* centre, float radius) = 0;     // slot 26
};
