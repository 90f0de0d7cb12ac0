// Colour parameters: an RGBA value clamped to 0..1 and its stored chunk.
// See color_param.h.
#include "animation/color_param.h"

#include "animation/param_support.h"

using namespace zx::param_support;

// Holds one RGBA value and, for animation, a colour track, and answers sets and gets by time. A
// set clamps the colour, keeps it as the plain value and, with the animated flag on, also writes
// it as a key before notifying. A get returns the plain value as held, or evaluates the track and
// clamps the result. Saving and loading use two chunks, the header with the track inside and the
// four floats.
ColorParamC::ColorParamC() { m_pTrack = new AnimTrackC(TK_COLOR); }

ColorParamC::ColorParamC(ParamGroupC* parent, const char* name, const ColorC& value, int32_t id, int32_t style,
                         bool animatable)
    : ParamC(parent, name, id, style, animatable), m_rValue(value)
{
    m_pTrack = new AnimTrackC(TK_COLOR);
}

// Allocates no track here, unlike the other two constructors, which is why set_value tests
// m_pTrack before it writes a key.
ColorParamC::ColorParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

ColorParamC* ColorParamC::create() { return new ColorParamC(); }

EditableBlockC* ColorParamC::create_for_undo(EditableBlockC* liveObject) { return new ColorParamC(liveObject); }

void ColorParamC::copy(EditableBlockC* other)
{
    auto* from = dynamic_cast<ColorParamC*>(other);
    // A null or differently typed source fails the cast and leaves this object unchanged.
    if (!from || from == this)
        return;
    copy_common(*from);
    m_rValue = from->m_rValue;
    copy_track(*from);
}

void ColorParamC::restore(EditableBlockC* other)
{
    auto* from = dynamic_cast<ColorParamC*>(other);
    if (!from || from == this)
        return;
    copy_common(*from);
    m_rValue = from->m_rValue;
    share_track(*from);
}

int32_t ColorParamC::save(ChunkWriterC* writer)
{
    // The true argument places the track inside the header chunk, so load has to pass the same
    // value.
    int32_t status = save_header(writer, true);
    if (status == CHUNK_OK) {
        status = write_chunk(writer, PARAM_CHUNK_COLOR_VALUE,
                             [&] { return write_floats(writer, {m_rValue.r, m_rValue.g, m_rValue.b, m_rValue.a}); });
    }
    return status;
}

int32_t ColorParamC::load(ChunkReaderC* reader)
{
    return read_level(reader, [&](uint32_t id, uint32_t version) -> int32_t {
        if (version != PARAM_CHUNK_VERSION)
            return CHUNK_OK;
        if (id == PARAM_CHUNK_HEADER)
            return load_header(reader, true);
        if (id == PARAM_CHUNK_COLOR_VALUE) {
            ColorC value;
            const int32_t status = read_floats(reader, {&value.r, &value.g, &value.b, &value.a});
            // The value is replaced only after all four floats were read; a chunk that ends early
            // keeps the old colour and returns the error.
            if (chunk_ok(status))
                set_stored_value(value);
            return status;
        }
        return CHUNK_OK;
    });
}

void ColorParamC::set_increment(float) {}
float ColorParamC::get_increment() { return COLOR_INCREMENT; }

bool ColorParamC::get_range(float* minimum, float* maximum)
{
    std::fill_n(minimum, 4, 0.0f);
    std::fill_n(maximum, 4, 1.0f);
    return true;
}

int32_t ColorParamC::set_value(int32_t time, const ColorC& value)
{
    // The plain value follows each set even when animated, so it holds the last colour set at
    // whatever time.
    m_rValue = clamp_color(value);
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        const float values[TRACK_MAX_CHANNELS] = {m_rValue.r, m_rValue.g, m_rValue.b, m_rValue.a};
        write_key(time, values);
    }
    return int32_t(notify(time));
}

void ColorParamC::get_value(int32_t time, ColorC* out)
{
    if (!is_animated()) {
        *out = m_rValue;
        return;
    }
    ColorC value;
    // Hermite segments can overshoot their keys, so a channel evaluated as 1.04 between two valid
    // keys has to be brought back to 1.
    m_pTrack->get_color(&value, time);
    *out = clamp_color(value);
}
