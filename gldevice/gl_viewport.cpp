/*
 * Keeps the mapping between layout units and pixels and derives projections and scissor rectangles
 * from it. Changing the pixel area or the visible box recomputes the scales, which the conversions
 * and the scissor then use. Each projection setter stores its bounds and kind, loads the matrices
 * and sets the scissor; apply replays that stored state. Dimensions, viewport and layout must
 * therefore be set before a projection, since changing them later leaves the stored scissor as it
 * was.
 */
#include "gldevice/gl_viewport.h"

#include <GL/gl.h>

#include <cmath>

#include "foundation/chunk_status.h"

namespace {

double nonzero(double v)
{
    return v == 0.0 ? 1.0 : v;
}

// glOrtho refuses bounds without extent (a box of zero width or height):
// the projection then stays as it is instead of raising an OpenGL error.
// Such a box has an empty scissor, so nothing is drawn either way.
void ortho(const double* b)
{
    if (b[0] != b[1] && b[2] != b[3] && b[4] != b[5])
        glOrtho(b[0], b[1], b[2], b[3], b[4], b[5]);
}

int32_t round_half_up(double v)
{
    return static_cast<int32_t>(v + 0.5);
}

// Keeps a degenerate number from reaching an integer conversion.
int32_t to_pixels(double v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. The
    // limits lie just inside the int32_t range, leaving room for the added half.
    if (!(v > -2147483000.0 && v < 2147483000.0))
        return 0;
    return round_half_up(v);
}

} // namespace

GLViewportC* GLViewportC::create()
{
    return new GLViewportC();
}

// Writes nothing and load reads nothing, so the two stay matched; neither touches its argument.
int32_t GLViewportC::save(ChunkWriterC*)
{
    return CHUNK_OK;
}

int32_t GLViewportC::load(ChunkReaderC*)
{
    return CHUNK_OK;
}

void GLViewportC::recompute_scales()
{
    const double dx = std::fabs(static_cast<double>(m_rViewport.m_rSecond.x) - m_rViewport.m_rFirst.x);
    const double dy = std::fabs(static_cast<double>(m_rViewport.m_rSecond.y) - m_rViewport.m_rFirst.y);
    // With 800 pixels across 4 layout units, this gives 200 pixels per unit and 0.005 units per
    // pixel. In the degenerate case all four scales become 0: layout positions and distances
    // convert to 0 pixels, and every client point converts to the viewport's first corner.
    if (m_iWidth > 1 && m_iHeight > 1 && dx != 0.0 && dy != 0.0) {
        m_dPixelsPerUnitX = m_iWidth / dx;
        m_dPixelsPerUnitY = m_iHeight / dy;
        m_dLayoutPerPixelX = dx / m_iWidth;
        m_dLayoutPerPixelY = dy / m_iHeight;
    } else {
        m_dPixelsPerUnitX = m_dPixelsPerUnitY = 0.0;
        m_dLayoutPerPixelX = m_dLayoutPerPixelY = 0.0;
    }
}

Vec2C GLViewportC::client_to_layout(const Vec2C& p)
{
    return {static_cast<float>(p.x * m_dLayoutPerPixelX + m_rViewport.m_rFirst.x),
            static_cast<float>(p.y * m_dLayoutPerPixelY + m_rViewport.m_rFirst.y)};
}

Vec2C GLViewportC::layout_to_client(const Vec2C& p)
{
    return {static_cast<float>((static_cast<double>(p.x) - m_rViewport.m_rFirst.x) * m_dPixelsPerUnitX),
            static_cast<float>((static_cast<double>(p.y) - m_rViewport.m_rFirst.y) * m_dPixelsPerUnitY)};
}

Vec2C GLViewportC::delta_client_to_layout(const Vec2C& d)
{
    return {static_cast<float>(d.x * m_dLayoutPerPixelX), static_cast<float>(d.y * m_dLayoutPerPixelY)};
}

Vec2C GLViewportC::delta_layout_to_client(const Vec2C& d)
{
    return {static_cast<float>(d.x * m_dPixelsPerUnitX), static_cast<float>(d.y * m_dPixelsPerUnitY)};
}

void GLViewportC::set_dimension(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_iX = x;
    m_iY = y;
    m_iWidth = width;
    m_iHeight = height;
    recompute_scales();
}

void GLViewportC::set_viewport(const Box2C& box)
{
    m_rViewport = box;
    recompute_scales();
}

void GLViewportC::set_layout(const Box2C& box)
{
    // The scales do not depend on the layout box, so nothing is recomputed; the new box takes
    // effect with the next scissor.
    m_rLayout = box;
}

void GLViewportC::set_scissor_from_box(const Box2C& box)
{
    const Box2C r = box.clipped(m_rLayout);
    const Vec2C m = layout_to_client(r.m_rFirst);
    const Vec2C s = delta_layout_to_client(r.m_rSecond - r.m_rFirst);
    // glScissor expects window coordinates, while the conversion is relative to the drawing area,
    // so the area's origin is added to the position but not to the size.
    m_iScissor[0] = to_pixels(m.x) + m_iX;
    m_iScissor[1] = to_pixels(m.y) + m_iY;
    m_iScissor[2] = to_pixels(s.x);
    m_iScissor[3] = to_pixels(s.y);
    glScissor(m_iScissor[0], m_iScissor[1], m_iScissor[2], m_iScissor[3]);
    glEnable(GL_SCISSOR_TEST);
}

void GLViewportC::set_perspective(const Box2C& box, float fov, float aspect, float zNear, float zFar)
{
    // The field of view belongs to the box, but the frustum must span the whole drawing area, so
    // the box's centre and size are first taken in pixels.
    const Vec2C c = layout_to_client((box.m_rFirst + box.m_rSecond) * 0.5f);
    const Vec2C s = delta_layout_to_client(box.m_rSecond - box.m_rFirst);
    const double w = m_iWidth;
    const double h = m_iHeight;
    const double a = (h / nonzero(w)) * m_fPixelAspect * aspect;
    // X is half the frustum's width at the near plane: the box's half-width, from `fov` in
    // degrees, enlarged by the ratio of area to box. The offsets then put the box's centre on the
    // viewing axis. With fov 90, zNear 1, w 801 and a box over pixels 0 to 400, X is 2 and ox is
    // 1, giving bounds -1 to 3, of which the box covers -1 to 1.
    const double X = std::tan(fov * 0.5 * 0.01745329252) * zNear * (w - 1.0) / nonzero(s.x);
    const double ox = (1.0 - 2.0 * c.x / nonzero(w - 1.0)) * X;
    const double oy = (1.0 - 2.0 * c.y / nonzero(h - 1.0)) * X * a;
    m_dProjection[0] = -X + ox;
    m_dProjection[1] = X + ox;
    m_dProjection[2] = -X * a + oy;
    m_dProjection[3] = X * a + oy;
    m_dProjection[4] = zNear;
    m_dProjection[5] = zFar;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(m_dProjection[0], m_dProjection[1], m_dProjection[2], m_dProjection[3], m_dProjection[4],
              m_dProjection[5]);
    // Leaves the modelview matrix selected and reset, so that later matrix calls do not alter the
    // projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    set_scissor_from_box(box);
    m_iProjection = 1;
}

void GLViewportC::set_ortho(const Box2C& box, float left, float right, float top, float bottom, float zNear,
                            float zFar)
{
    const double sx = (static_cast<double>(right) - left) /
                      nonzero(std::fabs(static_cast<double>(box.m_rSecond.x) - box.m_rFirst.x));
    const double sy = (static_cast<double>(top) - bottom) /
                      nonzero(std::fabs(static_cast<double>(box.m_rSecond.y) - box.m_rFirst.y));
    // Extends the requested bounds from the box to the whole viewport at the same scale. For a box
    // from 0 to 2 in a viewport from 0 to 4, with left -1 and right 1, sx is 1 and the bounds
    // become -1 and 3.
    m_dProjection[0] = (static_cast<double>(m_rViewport.m_rFirst.x) - box.m_rFirst.x) * sx + left;
    m_dProjection[1] = (static_cast<double>(m_rViewport.m_rSecond.x) - box.m_rSecond.x) * sx + right;
    m_dProjection[2] = (static_cast<double>(m_rViewport.m_rFirst.y) - box.m_rFirst.y) * sy + bottom;
    m_dProjection[3] = (static_cast<double>(m_rViewport.m_rSecond.y) - box.m_rSecond.y) * sy + top;
    m_dProjection[4] = zNear;
    m_dProjection[5] = zFar;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    ortho(m_dProjection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    set_scissor_from_box(box);
    m_iProjection = 0;
}

// One projection unit equals one pixel of the drawing area; the box only sets the scissor. Just
// the near and far values are stored, so the other four bounds keep what an earlier projection
// left there.
void GLViewportC::set_ortho_pixel(const Box2C& box, float zNear, float zFar)
{
    m_dProjection[4] = zNear;
    m_dProjection[5] = zFar;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, m_iWidth, 0.0, m_iHeight, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    set_scissor_from_box(box);
    m_iProjection = 2;
}

// Restores the last projection and scissor after other code has changed the OpenGL state. The
// pixel projection is rebuilt from the current width and height, whereas the other two kinds reuse
// their stored bounds.
void GLViewportC::apply()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (m_iProjection == 1)
        glFrustum(m_dProjection[0], m_dProjection[1], m_dProjection[2], m_dProjection[3], m_dProjection[4],
                  m_dProjection[5]);
    else if (m_iProjection == 0)
        ortho(m_dProjection);
    else
        glOrtho(0.0, m_iWidth, 0.0, m_iHeight, m_dProjection[4], m_dProjection[5]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScissor(m_iScissor[0], m_iScissor[1], m_iScissor[2], m_iScissor[3]);
    glEnable(GL_SCISSOR_TEST);
}
