// GLDrawHelperC: the OpenGL GUI drawing interface. Draws flat 2D marks in
// layout coordinates - the layout's background, lines, points, boxes, a dot
// grid, an inverting selection rectangle, a circular marker and bitmap text -
// in the current OpenGL state and colour. The one exception is fill_layout:
// a background shows whatever state earlier drawing left (culled faces,
// colour masks, stencil and alpha tests, logic op, lighting), and that state
// is left as it was.
//
// Text comes from a BitmapFontC: use_font turns its glyphs for the codes 0 to
// 254 into display lists of glBitmap calls (the raster position is the
// glyph cell's bottom-left corner, each glyph advances by the cell width).
// The lists live in the contexts' shared name space; 256 are reserved so
// that the byte 255, which has no glyph, calls an empty list instead of
// whatever list happens to follow.
//
// Owned by its driver, which it points back to (none when made through
// create: then it draws nothing that needs the driver). Main thread, with the
// driver's context current.
#pragma once

#include <cstdint>

#include "device/draw_helper_base.h"

class GLDeviceC;

class GLDrawHelperC : public DrawHelperBaseC {
public:
    GLDrawHelperC() = default;
    explicit GLDrawHelperC(GLDeviceC* device) : m_pDevice(device) {}
    ~GLDrawHelperC() override = default;

    GLDrawHelperC* create() override;                                     // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_GUIDRAW; } // slot 6
    const char* get_class_name() override { return "OpenGL GUIDI"; }      // slot 7
    int32_t save(ChunkWriterC* writer) override;                          // slot 12
    int32_t load(ChunkReaderC* reader) override;                          // slot 13

    void fill_layout(const ColorC* color) override;                       // slot 14
    void begin_gui_draw() override;                                       // slot 15
    void end_gui_draw() override {}                                       // slot 16
    // A null font changes nothing.
    void use_font(const BitmapFontC* font) override;                      // slot 17
    void draw_text(const Vec2C* position, const char* text) override;     // slot 18
    void set_color(const ColorC* color) override;                         // slot 19
    void set_point_size(float size) override;                             // slot 20
    void draw_line(const Vec2C* a, const Vec2C* b) override;              // slot 21
    void draw_point(const Vec2C* p) override;                             // slot 22
    void draw_grid(float width, float height, float spacing) override;    // slot 23
    void draw_selection_box(const Vec2C* a, const Vec2C* b) override;     // slot 24
    void draw_box(const Vec2C* a, const Vec2C* b) override;               // slot 25
    void draw_marker(const Vec2C* centre, float radius) override;         // slot 26

    uint32_t get_font_base() const { return m_uiFontBase; }

private:
    GLDeviceC* m_pDevice = nullptr;
    uint32_t m_uiFontBase = 0;
};
