// The null device's GUI drawing: see null_draw_helper.h.
#include "tests/support/null_draw_helper.h"

#include "tests/support/call_record.h"

namespace zxtest {

namespace {

void record(const char* call, const std::string& arguments = {}) { record_call("gui", call, arguments); }

// A null colour becomes "none", which keeps it apart from a colour whose parts are all 0.
std::string color_text(const ColorC* c) { return c ? number_text({c->r, c->g, c->b, c->a}) : "none"; }
std::string point_text(const Vec2C* p) { return p ? number_text({p->x, p->y}) : "none"; }

} // namespace

void NullDrawHelperC::fill_layout(const ColorC* color) { record("fill_layout", color_text(color)); }
void NullDrawHelperC::begin_gui_draw() { record("begin_gui_draw"); }
void NullDrawHelperC::end_gui_draw() { record("end_gui_draw"); }
// The record shows whether a font was given, not which one: a font leaves the arguments empty and
// null gives "none".
void NullDrawHelperC::use_font(const BitmapFontC* font) { record("use_font", font ? "" : "none"); }

void NullDrawHelperC::draw_text(const Vec2C* position, const char* text)
{
    // A null text is replaced by an empty one, since appending a null pointer to a std::string is
    // undefined. Null and "" therefore leave the same record, ending in the space after the
    // position.
    record("draw_text", point_text(position) + " " + (text ? text : ""));
}

void NullDrawHelperC::set_color(const ColorC* color) { record("set_color", color_text(color)); }
void NullDrawHelperC::set_point_size(float size) { record("set_point_size", number_text({size})); }

void NullDrawHelperC::draw_line(const Vec2C* a, const Vec2C* b)
{
    record("draw_line", point_text(a) + " " + point_text(b));
}

void NullDrawHelperC::draw_point(const Vec2C* p) { record("draw_point", point_text(p)); }

void NullDrawHelperC::draw_grid(float width, float height, float spacing)
{
    // No grid lines are worked out, so a spacing of 0 is recorded like any other.
    record("draw_grid", number_text({width, height, spacing}));
}

void NullDrawHelperC::draw_selection_box(const Vec2C* a, const Vec2C* b)
{
    // The corners stay in the order given, so swapping a and b changes the record.
    record("draw_selection_box", point_text(a) + " " + point_text(b));
}

void NullDrawHelperC::draw_box(const Vec2C* a, const Vec2C* b)
{
    record("draw_box", point_text(a) + " " + point_text(b));
}

void NullDrawHelperC::draw_marker(const Vec2C* centre, float radius)
{
    // The radius is written even without a centre, after "none".
    record("draw_marker", point_text(centre) + " " + number_text({radius}));
}

} // namespace zxtest
