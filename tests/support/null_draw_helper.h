// NullDrawHelperC: the GUI drawing interface of the null graphics device.
// Draws nothing; every call goes to the call record as "gui <call>
// <arguments>" (colours as r g b a, points as x y, texts as given). Owned by
// its device.
#pragma once

#include <cstdint>
#include <string>

#include "device/draw_helper_base.h"

namespace zxtest {

class NullDrawHelperC : public DrawHelperBaseC {
public:
    NullDrawHelperC* create() override { return new NullDrawHelperC(); }  // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_GUIDRAW; } // slot 6
    const char* get_class_name() override { return "Null GUI Draw"; }    // slot 7
    int32_t save(ChunkWriterC*) override { return 0; }                   // slot 12
    int32_t load(ChunkReaderC*) override { return 0; }                   // slot 13

    void fill_layout(const ColorC* color) override;                      // slot 14
    void begin_gui_draw() override;                                      // slot 15
    void end_gui_draw() override;                                        // slot 16
    void use_font(const BitmapFontC* font) override;                     // slot 17
    void draw_text(const Vec2C* position, const char* text) override;    // slot 18
    void set_color(const ColorC* color) override;                        // slot 19
    void set_point_size(float size) override;                            // slot 20
    void draw_line(const Vec2C* a, const Vec2C* b) override;             // slot 21
    void draw_point(const Vec2C* p) override;                            // slot 22
    void draw_grid(float width, float height, float spacing) override;   // slot 23
    void draw_selection_box(const Vec2C* a, const Vec2C* b) override;    // slot 24
    void draw_box(const Vec2C* a, const Vec2C* b) override;              // slot 25
    void draw_marker(const Vec2C* centre, float radius) override;        // slot 26
};

} // namespace zxtest
