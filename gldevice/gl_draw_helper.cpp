/*
 * Draws flat marks with immediate-mode OpenGL calls. begin_gui_draw loads the projection and
 * switches off depth testing, blending and texturing; the marks that follow use whatever matrices,
 * colour and point size are current. Text takes two steps: use_font compiles the glyphs into
 * display lists, then draw_text calls those lists by byte value. Both rely on the same list base,
 * which stays 0 until a font has been set up.
 */
#include "gldevice/gl_draw_helper.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "device/viewport_base.h"
#include "foundation/chunk_status.h"
#include "gldevice/bitmap_font.h"
#include "gldevice/gl_device.h"

namespace {

constexpr GLsizei FONT_LISTS = 256;
constexpr int32_t FONT_GLYPHS = 255;

} // namespace

GLDrawHelperC* GLDrawHelperC::create()
{
    return new GLDrawHelperC();
}

// There are no settings to keep: nothing is written, and load likewise reads nothing.
int32_t GLDrawHelperC::save(ChunkWriterC*)
{
    return CHUNK_OK;
}

int32_t GLDrawHelperC::load(ChunkReaderC*)
{
    return CHUNK_OK;
}

void GLDrawHelperC::begin_gui_draw()
{
    ViewportBaseC* view =
        m_pDevice ? static_cast<ViewportBaseC*>(m_pDevice->get_interface(FAMILY_VIEWPORT)) : nullptr;
    if (!view)
        return;
    const Box2C box = *view->get_viewport();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Multiplies the current matrix, hence the identity loaded just before. With a box from (0, 0)
    // to (640, 480), the point (320, 240) lands in the middle of the OpenGL viewport.
    gluOrtho2D(box.m_rFirst.x, box.m_rSecond.x, box.m_rFirst.y, box.m_rSecond.y);
    // Leave the modelview matrix selected, as every projection of the viewport does.
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    // With the depth test off no mark writes depth, but glClear obeys this mask, so a later depth
    // clear needs it on.
    glDepthMask(GL_TRUE);
}

void GLDrawHelperC::fill_layout(const ColorC* color)
{
    ViewportBaseC* view =
        m_pDevice ? static_cast<ViewportBaseC*>(m_pDevice->get_interface(FAMILY_VIEWPORT)) : nullptr;
    if (!view || !color)
        return;
    const Box2C box = *view->get_layout();
    // A background, whatever the effects drawn before it left: culling,
    // masks, stencil, alpha test, logic op, lighting and polygon modes would
    // hide or tint it. They are put back afterwards for what follows.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    for (GLenum capability : {GL_CULL_FACE, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_BLEND,
                              GL_COLOR_LOGIC_OP, GL_LIGHTING, GL_FOG, GL_TEXTURE_1D, GL_TEXTURE_2D,
                              GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE})
        glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    // The current colour is not among the pushed attributes: it stays the background's, with alpha
    // 1, until the next colour call.
    glColor3f(color->r, color->g, color->b);
    glVertex2f(box.m_rFirst.x, box.m_rFirst.y);
    glVertex2f(box.m_rSecond.x, box.m_rFirst.y);
    glVertex2f(box.m_rSecond.x, box.m_rSecond.y);
    glVertex2f(box.m_rFirst.x, box.m_rSecond.y);
    glEnd();
    glPopAttrib();
    // The depth mask is not in the pushed groups either, so glPopAttrib does not touch it and it
    // is switched on by hand.
    glDepthMask(GL_TRUE);
}

// Compiles one list per byte code. A later call with another font recompiles the same 256 lists,
// so text drawn from then on uses the new glyphs.
void GLDrawHelperC::use_font(const BitmapFontC* font)
{
    if (!font || !font->is_loaded() || !m_pDevice || !m_pDevice->make_drawing_context_current())
        return;
    // Zero means no lists yet; glGenLists also returns it on failure, so draw_text then draws
    // nothing and the next use_font tries again.
    if (m_uiFontBase == 0) {
        m_uiFontBase = glGenLists(FONT_LISTS);
        if (m_uiFontBase == 0)
            return;
    }
    const int32_t w = font->get_width();
    const int32_t h = font->get_height();
    const int32_t rowBytes = font->get_row_bytes();
    std::vector<GLubyte> flipped(static_cast<size_t>(rowBytes) * h);
    // glBitmap reads memory through the unpack settings while the list is compiled. Rows here are
    // tightly packed; under the default alignment of 4, one-byte rows would be read four bytes
    // apart. The caller's settings come back at the end.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int32_t code = 0; code < FONT_LISTS; ++code) {
        const uint8_t* glyph = code < FONT_GLYPHS ? font->get_glyph(font->glyph_for_code(static_cast<uint8_t>(code)))
                                                  : nullptr;
        glNewList(m_uiFontBase + code, GL_COMPILE);
        if (code < FONT_GLYPHS) {
            // Font rows run top to bottom, glBitmap's bottom to top. A code
            // without a glyph draws a blank cell (Mesa drops empty bitmaps
            // from lists, advance and all).
            std::fill(flipped.begin(), flipped.end(), 0);
            // With h = 16, font row 0 goes to row 15 and row 15 to row 0. A null glyph copies
            // nothing and leaves the cell zeroed.
            for (int32_t y = 0; glyph && y < h; ++y)
                std::memcpy(&flipped[static_cast<size_t>(h - 1 - y) * rowBytes],
                            glyph + static_cast<size_t>(y) * rowBytes, rowBytes);
            // The list keeps its own copy of the bits, so the buffer can be refilled for the next
            // code.
            glBitmap(w, h, 0.0f, 0.0f, static_cast<GLfloat>(w), 0.0f, flipped.data());
        }
        glEndList();
    }
    glPopClientAttrib();
}

void GLDrawHelperC::draw_text(const Vec2C* position, const char* text)
{
    if (m_uiFontBase == 0 || !position || !text)
        return;
    // Also latches the current colour for the bitmaps, so set_color must come before draw_text. A
    // position outside the view volume makes the raster position invalid, and the whole string is
    // then dropped.
    glRasterPos2f(position->x, position->y);
    // Each byte is added to this base: 'A' (65) calls list m_uiFontBase + 65.
    glListBase(m_uiFontBase);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void GLDrawHelperC::set_color(const ColorC* color)
{
    if (color)
        glColor4f(color->r, color->g, color->b, color->a);
}

void GLDrawHelperC::set_point_size(float size)
{
    glPointSize(size);
}

void GLDrawHelperC::draw_line(const Vec2C* a, const Vec2C* b)
{
    if (!a || !b)
        return;
    glBegin(GL_LINES);
    glVertex2f(a->x, a->y);
    glVertex2f(b->x, b->y);
    glEnd();
}

void GLDrawHelperC::draw_point(const Vec2C* p)
{
    if (!p)
        return;
    glBegin(GL_POINTS);
    glVertex2f(p->x, p->y);
    glEnd();
}

void GLDrawHelperC::draw_grid(float width, float height, float spacing)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Stays at 1 afterwards; a larger draw_point needs set_point_size again.
    glPointSize(1.0f);
    // Counts out of int range (a zero or tiny spacing) draw nothing rather
    // than loop for ever.
    const double c = static_cast<double>(width) / spacing;
    const double r = static_cast<double>(height) / spacing;
    // The quotient is truncated. NaN, from 0 / 0, fails both comparisons and so gives 0.
    const int32_t columns = c >= 0.0 && c < 65536.0 ? static_cast<int32_t>(c) : 0;
    const int32_t rows = r >= 0.0 && r < 65536.0 ? static_cast<int32_t>(r) : 0;
    glBegin(GL_POINTS);
    if (rows > 1) {
        float y = spacing;
        // Dots go on inner grid lines only: width 100 with spacing 25 gives 4 columns and dots at
        // x = 25, 50 and 75, none at 0 or 100.
        for (int32_t j = 0; j < rows - 1; ++j, y += spacing) {
            if (columns > 1) {
                float x = spacing;
                for (int32_t i = 0; i < columns - 1; ++i, x += spacing)
                    glVertex2f(x, y);
            }
        }
    }
    glEnd();
    glDisable(GL_BLEND);
}

void GLDrawHelperC::draw_selection_box(const Vec2C* a, const Vec2C* b)
{
    if (!a || !b)
        return;
    // Alternate bits with a repeat factor of 1: one pixel drawn, one skipped.
    glLineStipple(1, 0x5555);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_BLEND);
    // The dotted outline inverts what lies beneath it.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glBegin(GL_LINE_LOOP);
    // White is what makes the blend an inversion: the result is 1 * (1 - destination), so 0.25
    // becomes 0.75. It also remains the current colour.
    glColor3ub(255, 255, 255);
    glVertex2f(a->x, a->y);
    glVertex2f(b->x, a->y);
    glVertex2f(b->x, b->y);
    glVertex2f(a->x, b->y);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_BLEND);
}

void GLDrawHelperC::draw_box(const Vec2C* a, const Vec2C* b)
{
    if (!a || !b)
        return;
    glBegin(GL_LINE_LOOP);
    glVertex2f(a->x, a->y);
    glVertex2f(b->x, a->y);
    glVertex2f(b->x, b->y);
    glVertex2f(a->x, b->y);
    glEnd();
}

void GLDrawHelperC::draw_marker(const Vec2C* centre, float radius)
{
    if (!centre)
        return;
    Vec2C p[16];
    float theta = 0.0f;
    // The step is 2 * pi / 16. Sine gives x and cosine y, so point 0 lies straight along +y and
    // point 4 along +x.
    for (int k = 0; k < 16; ++k, theta += 0.3926991f)
        p[k] = {std::sin(theta) * radius + centre->x, std::cos(theta) * radius + centre->y};
    glBegin(GL_LINES);
    // Points eight apart are opposite: 2 with 10 and 6 with 14 make two diagonals crossing at the
    // centre.
    glVertex2f(p[2].x, p[2].y);
    glVertex2f(p[10].x, p[10].y);
    glVertex2f(p[6].x, p[6].y);
    glVertex2f(p[14].x, p[14].y);
    glEnd();
    glBegin(GL_LINE_LOOP);
    for (const Vec2C& v : p)
        glVertex2f(v.x, v.y);
    glEnd();
}
