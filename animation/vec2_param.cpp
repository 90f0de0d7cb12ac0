// Two-component vector parameters: value, range, increment and their stored
// chunks. See vec2_param.h.
#include "animation/vec2_param.h"

#include "animation/param_support.h"

using namespace zx::param_support;

// The increment keeps its in-class default of 0.01 here. The track exists from construction on,
// before any key is written.
Vec2ParamC::Vec2ParamC() { m_pTrack = new AnimTrackC(TK_VECTOR2); }

Vec2ParamC::Vec2ParamC(ParamGroupC* parent, const char* name, const Vec2C& value, int32_t id, int32_t style,
                       bool animatable, const Vec2C& minimum, const Vec2C& maximum, float increment)
    : ParamC(parent, name, id, style, animatable), m_rValue(value), m_fIncrement(increment)
{
    // Must run before the test below, because set_range() sets or clears PF_CLAMPED whatever style
    // asked for. Equal limits, such as (0, 0) and (0, 0), leave the initial value unclamped.
    // Virtual dispatch would not reach a subclass from a constructor, so the call names its class.
    Vec2ParamC::set_range(minimum, maximum);
    if (m_ui32Flags & PF_CLAMPED) {
        m_rValue.x = clamp_float(m_rValue.x, m_rMin.x, m_rMax.x);
        m_rValue.y = clamp_float(m_rValue.y, m_rMin.y, m_rMax.y);
    }
    m_pTrack = new AnimTrackC(TK_VECTOR2);
}

// Creates no track, unlike the other two constructors.
Vec2ParamC::Vec2ParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

Vec2ParamC* Vec2ParamC::create() { return new Vec2ParamC(); }

EditableBlockC* Vec2ParamC::create_for_undo(EditableBlockC* liveObject) { return new Vec2ParamC(liveObject); }

void Vec2ParamC::copy(EditableBlockC* other)
{
    auto* from = dynamic_cast<Vec2ParamC*>(other);
    // A null pointer, another parameter type or the object itself leaves everything unchanged.
    if (!from || from == this)
        return;
    copy_common(*from);
    m_rValue = from->m_rValue;
    m_rMin = from->m_rMin;
    m_rMax = from->m_rMax;
    m_fIncrement = from->m_fIncrement;
    copy_track(*from);
}

void Vec2ParamC::restore(EditableBlockC* other)
{
    auto* from = dynamic_cast<Vec2ParamC*>(other);
    if (!from || from == this)
        return;
    copy_common(*from);
    m_rValue = from->m_rValue;
    m_rMin = from->m_rMin;
    m_rMax = from->m_rMax;
    m_fIncrement = from->m_fIncrement;
    // The one step that differs from copy(), which calls copy_track() here.
    share_track(*from);
}

int32_t Vec2ParamC::save(ChunkWriterC* writer)
{
    int32_t status = save_header(writer, true);
    if (status == CHUNK_OK) {
        status = write_chunk(writer, PARAM_CHUNK_VECTOR2_VALUE, [&] {
            // The order is part of the stored format and must match read_floats() in load():
            // value, increment, minimum, maximum, seven floats in all.
            return write_floats(writer,
                                {m_rValue.x, m_rValue.y, m_fIncrement, m_rMin.x, m_rMin.y, m_rMax.x, m_rMax.y});
        });
    }
    return status;
}

int32_t Vec2ParamC::load(ChunkReaderC* reader)
{
    return read_level(reader, [&](uint32_t id, uint32_t version) -> int32_t {
        // A chunk of another version is passed over without an error, so the members it would have
        // filled keep their present values.
        if (version != PARAM_CHUNK_VERSION)
            return CHUNK_OK;
        if (id == PARAM_CHUNK_HEADER)
            return load_header(reader, true);
        if (id == PARAM_CHUNK_VECTOR2_VALUE) {
            Vec2C value, minimum, maximum;
            float increment = 0.0f;
            const int32_t status =
                read_floats(reader, {&value.x, &value.y, &increment, &minimum.x, &minimum.y, &maximum.x, &maximum.y});
            // The floats land in locals first, so a failed read leaves the old value and range
            // whole instead of half replaced.
            if (chunk_ok(status))
                set_stored_values(value, increment, minimum, maximum);
            return status;
        }
        return CHUNK_OK;
    });
}

void Vec2ParamC::set_increment(float increment) { m_fIncrement = increment; }
float Vec2ParamC::get_increment() { return m_fIncrement; }

// Both arrays need room for two floats. They are filled even when the result is false, which means
// the limits are not being applied.
bool Vec2ParamC::get_range(float* minimum, float* maximum)
{
    minimum[0] = m_rMin.x;
    minimum[1] = m_rMin.y;
    maximum[0] = m_rMax.x;
    maximum[1] = m_rMax.y;
    return (m_ui32Flags & PF_CLAMPED) != 0;
}

void Vec2ParamC::set_range(const Vec2C& minimum, const Vec2C& maximum)
{
    m_rMin = minimum;
    m_rMax = maximum;
    // Only limits equal on both axes switch clamping off. With (0, 0) to (1, 0) it stays on and y
    // is pinned to 0.
    if (minimum == maximum)
        m_ui32Flags &= ~PF_CLAMPED;
    else
        m_ui32Flags |= PF_CLAMPED;
}

Vec2C Vec2ParamC::get_min() { return m_rMin; }
Vec2C Vec2ParamC::get_max() { return m_rMax; }

int32_t Vec2ParamC::set_value(int32_t time, const Vec2C& value)
{
    m_rValue = value;
    if (m_ui32Flags & PF_CLAMPED) {
        m_rValue.x = clamp_float(m_rValue.x, m_rMin.x, m_rMax.x);
        m_rValue.y = clamp_float(m_rValue.y, m_rMin.y, m_rMax.y);
    }
    // The key receives the value after clamping. The track takes a full set of channels, so the
    // two unused ones are zero.
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        const float values[TRACK_MAX_CHANNELS] = {m_rValue.x, m_rValue.y, 0.0f, 0.0f};
        write_key(time, values);
    }
    return int32_t(notify(time));
}

void Vec2ParamC::get_value(int32_t time, Vec2C* out)
{
    if (!is_animated()) {
        *out = m_rValue;
        return;
    }
    Vec2C value;
    m_pTrack->get_vector2(&value, time);
    // Keys written before the range was narrowed are not rewritten by set_range(), so the track's
    // result is clamped on each read.
    if (m_ui32Flags & PF_CLAMPED) {
        value.x = clamp_float(value.x, m_rMin.x, m_rMax.x);
        value.y = clamp_float(value.y, m_rMin.y, m_rMax.y);
    }
    *out = value;
}
