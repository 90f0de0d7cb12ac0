// The null device's viewport: see null_viewport.h.
#include "tests/support/null_viewport.h"

#include <cmath>

#include "tests/support/call_record.h"

namespace zxtest {

std::string box_text(const Box2C& box)
{
    return number_text({box.m_rFirst.x, box.m_rFirst.y, box.m_rSecond.x, box.m_rSecond.y});
}

// Both boxes match the 640 x 480 that the header gives the area's size, which makes one layout
// unit one pixel at the start; change them together.
NullViewportC::NullViewportC(std::string name)
    : m_sName(std::move(name)), m_rViewport(Vec2C(0, 0), Vec2C(640, 480)), m_rLayout(Vec2C(0, 0), Vec2C(640, 480))
{
}

// A 640 wide box on a 1280 pixel area gives 640 / 1280 = 0.5. The absolute value keeps the scale
// positive for a box whose second corner lies left of its first, and a width of 0 or less gives 0
// instead of a division by zero.
double NullViewportC::units_per_pixel_x() const
{
    const double extent = std::fabs(static_cast<double>(m_rViewport.m_rSecond.x) - m_rViewport.m_rFirst.x);
    return m_i32Width > 0 ? extent / m_i32Width : 0.0;
}

double NullViewportC::units_per_pixel_y() const
{
    const double extent = std::fabs(static_cast<double>(m_rViewport.m_rSecond.y) - m_rViewport.m_rFirst.y);
    return m_i32Height > 0 ? extent / m_i32Height : 0.0;
}

void NullViewportC::set_perspective(const Box2C& box, float fov, float aspect, float zNear, float zFar)
{
    record_call(m_sName, "set_perspective", box_text(box) + " " + number_text({fov, aspect, zNear, zFar}));
}

void NullViewportC::set_ortho(const Box2C& box, float left, float right, float top, float bottom, float zNear,
                              float zFar)
{
    record_call(m_sName, "set_ortho", box_text(box) + " " + number_text({left, right, top, bottom, zNear, zFar}));
}

void NullViewportC::set_ortho_pixel(const Box2C& box, float zNear, float zFar)
{
    record_call(m_sName, "set_ortho_pixel", box_text(box) + " " + number_text({zNear, zFar}));
}

// Scales the pixel, then adds the box's first corner. With the box (100,0)-(420,240) on 640 x 480
// both scales are 0.5, so pixel (20,10) becomes (10 + 100, 5 + 0) = (110,5). The area's own x and
// y play no part.
Vec2C NullViewportC::client_to_layout(const Vec2C& p)
{
    const Vec2C d = delta_client_to_layout(p);
    return {d.x + m_rViewport.m_rFirst.x, d.y + m_rViewport.m_rFirst.y};
}

// Undoes client_to_layout by taking the corner off before scaling: in the same example (110,5)
// becomes (10,5) and then (20,10).
Vec2C NullViewportC::layout_to_client(const Vec2C& p)
{
    return delta_layout_to_client({p.x - m_rViewport.m_rFirst.x, p.y - m_rViewport.m_rFirst.y});
}

Vec2C NullViewportC::delta_client_to_layout(const Vec2C& d)
{
    return {static_cast<float>(d.x * units_per_pixel_x()), static_cast<float>(d.y * units_per_pixel_y())};
}

Vec2C NullViewportC::delta_layout_to_client(const Vec2C& d)
{
    const double x = units_per_pixel_x();
    const double y = units_per_pixel_y();
    // Each axis is guarded by itself, so a box with no width still converts y while x gives 0.
    return {x > 0.0 ? static_cast<float>(d.x / x) : 0.0f, y > 0.0 ? static_cast<float>(d.y / y) : 0.0f};
}

void NullViewportC::set_pixel_aspect(float aspect)
{
    // The aspect is kept for get_pixel_aspect; the conversions don't use it.
    m_fPixelAspect = aspect;
    record_call(m_sName, "set_pixel_aspect", number_text({aspect}));
}

void NullViewportC::set_dimension(int32_t x, int32_t y, int32_t width, int32_t height)
{
    set_area(x, y, width, height);
    record_call(m_sName, "set_dimension", number_text({double(x), double(y), double(width), double(height)}));
}

void NullViewportC::set_viewport(const Box2C& box)
{
    // This box sets the scale and origin of the conversions, so they change from the next call on,
    // without waiting for apply.
    m_rViewport = box;
    record_call(m_sName, "set_viewport", box_text(box));
}

void NullViewportC::set_layout(const Box2C& box)
{
    // Kept for get_layout; the conversions read the viewport box instead.
    m_rLayout = box;
    record_call(m_sName, "set_layout", box_text(box));
}

void NullViewportC::apply() { record_call(m_sName, "apply"); }

void NullViewportC::set_area(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_i32X = x;
    m_i32Y = y;
    m_i32Width = width;
    m_i32Height = height;
}

void NullViewportC::reset(int32_t width, int32_t height)
{
    // Boxes and area get the same size, so one layout unit is one pixel again. The name and the
    // pixel aspect stay as they were.
    m_rLayout = m_rViewport = Box2C(Vec2C(0, 0), Vec2C(float(width), float(height)));
    set_area(0, 0, width, height);
}

} // namespace zxtest
