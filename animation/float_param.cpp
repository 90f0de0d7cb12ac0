// Float parameters: value, range, increment and their stored chunks. See
// float_param.h.
#include "animation/float_param.h"

#include "animation/param_support.h"

using namespace zx::param_support;

// Holds one float with an optional range and an optional animation track. set_range decides
// through PF_CLAMPED whether values are limited, and the constructor, set_value and animated reads
// consult that flag. A write goes to m_fValue, then to a key when PF_ANIMATED is set, then to the
// parent through notify; a read comes from the track only while is_animated() holds. save and load
// exchange a header, which carries the track, and one chunk of four floats in a fixed order.
FloatParamC::FloatParamC() { m_pTrack = new AnimTrackC(TK_FLOAT); }

FloatParamC::FloatParamC(ParamGroupC* parent, const char* name, float value, int32_t id, int32_t style,
                         bool animatable, float minimum, float maximum, float increment)
    : ParamC(parent, name, id, style, animatable), m_fValue(value), m_fIncrement(increment)
{
    // The range goes first because it sets or clears PF_CLAMPED, which the next test reads: value
    // 12 with range 0 to 10 becomes 10, with range 0 to 0 it stays 12.
    FloatParamC::set_range(minimum, maximum);
    if (m_ui32Flags & PF_CLAMPED)
        m_fValue = clamp_float(m_fValue, m_fMin, m_fMax);
    m_pTrack = new AnimTrackC(TK_FLOAT);
}

// No track is made here; restore points m_pTrack at the live object's track instead.
FloatParamC::FloatParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

FloatParamC* FloatParamC::create() { return new FloatParamC(); }

EditableBlockC* FloatParamC::create_for_undo(EditableBlockC* liveObject) { return new FloatParamC(liveObject); }

void FloatParamC::copy(EditableBlockC* other)
{
    auto* from = dynamic_cast<FloatParamC*>(other);
    if (!from || from == this)
        return;
    copy_common(*from);
    m_fValue = from->m_fValue;
    m_fMin = from->m_fMin;
    m_fMax = from->m_fMax;
    m_fIncrement = from->m_fIncrement;
    copy_track(*from);
}

void FloatParamC::restore(EditableBlockC* other)
{
    auto* from = dynamic_cast<FloatParamC*>(other);
    if (!from || from == this)
        return;
    copy_common(*from);
    m_fValue = from->m_fValue;
    m_fMin = from->m_fMin;
    m_fMax = from->m_fMax;
    m_fIncrement = from->m_fIncrement;
    share_track(*from);
}

int32_t FloatParamC::save(ChunkWriterC* writer)
{
    int32_t status = save_header(writer, true);
    if (status == CHUNK_OK) {
        status = write_chunk(writer, PARAM_CHUNK_FLOAT_VALUE,
                             [&] { return write_floats(writer, {m_fValue, m_fIncrement, m_fMin, m_fMax}); });
    }
    return status;
}

int32_t FloatParamC::load(ChunkReaderC* reader)
{
    return read_level(reader, [&](uint32_t id, uint32_t version) -> int32_t {
        if (version != PARAM_CHUNK_VERSION)
            return CHUNK_OK;
        if (id == PARAM_CHUNK_HEADER)
            return load_header(reader, true);
        if (id == PARAM_CHUNK_FLOAT_VALUE) {
            float value = 0.0f, increment = 0.0f, minimum = 0.0f, maximum = 0.0f;
            const int32_t status = read_floats(reader, {&value, &increment, &minimum, &maximum});
            // The members change only when all four reads succeed, and the values are taken
            // without clamping; PF_CLAMPED comes from the header chunk.
            if (chunk_ok(status))
                set_stored_values(value, increment, minimum, maximum);
            return status;
        }
        return CHUNK_OK;
    });
}

void FloatParamC::set_increment(float increment) { m_fIncrement = increment; }
float FloatParamC::get_increment() { return m_fIncrement; }

bool FloatParamC::get_range(float* minimum, float* maximum)
{
    minimum[0] = m_fMin;
    maximum[0] = m_fMax;
    return (m_ui32Flags & PF_CLAMPED) != 0;
}

void FloatParamC::set_range(float minimum, float maximum)
{
    m_fMin = minimum;
    m_fMax = maximum;
    if (minimum != maximum)
        m_ui32Flags |= PF_CLAMPED;
    else
        m_ui32Flags &= ~PF_CLAMPED;
}

float FloatParamC::get_min() { return m_fMin; }
float FloatParamC::get_max() { return m_fMax; }

int32_t FloatParamC::set_value(int32_t time, float value)
{
    if (m_ui32Flags & PF_CLAMPED)
        value = clamp_float(value, m_fMin, m_fMax);
    m_fValue = value;
    // Tests the flag rather than is_animated(), so the first write can add the first key to an
    // empty track.
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        const float values[TRACK_MAX_CHANNELS] = {value, 0.0f, 0.0f, 0.0f};
        write_key(time, values);
    }
    return int32_t(notify(time));
}

void FloatParamC::get_value(int32_t time, float* out)
{
    if (!is_animated()) {
        *out = m_fValue;
        return;
    }
    float value = 0.0f;
    m_pTrack->get_float(&value, time);
    *out = (m_ui32Flags & PF_CLAMPED) ? clamp_float(value, m_fMin, m_fMax) : value;
}
