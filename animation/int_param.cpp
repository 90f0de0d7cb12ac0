// Integer parameters: value, range and increment, value labels kept in
// order, and their stored chunks. See int_param.h.
#include "animation/int_param.h"

#include <algorithm>

#include "animation/param_support.h"

using namespace zx::param_support;

// Holds one integer with an optional range, an optional track and a list of value and text pairs.
// A write passes the clamp, then goes to m_iValue, to a key when PF_ANIMATED is set, and to the
// parent through notify. The label list is sorted with one entry per value, which set_label relies
// on for its search. Loading breaks that order for a while by appending, so it defers finish_load
// to sort and merge the list; until that has run, set_label must not be used on the object.
IntParamC::IntParamC() { m_pTrack = new AnimTrackC(TK_INTEGER); }

IntParamC::IntParamC(ParamGroupC* parent, const char* name, int32_t value, int32_t id, int32_t style,
                     bool animatable, int32_t minimum, int32_t maximum, int32_t increment)
    : ParamC(parent, name, id, style, animatable), m_iValue(value), m_iIncrement(increment)
{
    // The limits must be in place before the clamp, since set_range also decides PF_CLAMPED. Value
    // 7 with limits 0 and 5 is stored as 5.
    IntParamC::set_range(minimum, maximum);
    if (m_ui32Flags & PF_CLAMPED)
        m_iValue = clamp_int(m_iValue, m_iMin, m_iMax);
    m_pTrack = new AnimTrackC(TK_INTEGER);
}

IntParamC::IntParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

// A load may still hold this object for finish_load, so the pending entry is dropped before the
// memory goes away.
IntParamC::~IntParamC() { zx::LoadScopeC::forget(this); }

IntParamC* IntParamC::create() { return new IntParamC(); }

EditableBlockC* IntParamC::create_for_undo(EditableBlockC* liveObject) { return new IntParamC(liveObject); }

void IntParamC::copy(EditableBlockC* other)
{
    auto* from = dynamic_cast<IntParamC*>(other);
    if (!from || from == this)
        return;
    copy_common(*from);
    m_iValue = from->m_iValue;
    m_iIncrement = from->m_iIncrement;
    m_iMin = from->m_iMin;
    m_iMax = from->m_iMax;
    m_rLabels = from->m_rLabels;
    copy_track(*from);
}

void IntParamC::restore(EditableBlockC* other)
{
    auto* from = dynamic_cast<IntParamC*>(other);
    if (!from || from == this)
        return;
    copy_common(*from);
    m_iValue = from->m_iValue;
    m_iIncrement = from->m_iIncrement;
    m_iMin = from->m_iMin;
    m_iMax = from->m_iMax;
    m_rLabels = from->m_rLabels;
    // The track is borrowed, not duplicated as in copy; ParamC's destructor leaves it alone for
    // undo copies.
    share_track(*from);
}

int32_t IntParamC::save(ChunkWriterC* writer)
{
    int32_t status = save_header(writer, true);
    if (status == CHUNK_OK) {
        status = write_chunk(writer, PARAM_CHUNK_INT_VALUE,
                             [&] { return write_ints(writer, {m_iValue, m_iIncrement, m_iMin, m_iMax}); });
    }
    for (const auto& label : m_rLabels) {
        if (status != CHUNK_OK)
            break;
        status = write_chunk(writer, PARAM_CHUNK_INT_LABEL, [&] {
            // Text before value, the order in which load reads them.
            int32_t s = write_stored_text(writer, label.second, MAX_LABEL_LENGTH);
            if (s == CHUNK_OK)
                s = write_i32(writer, label.first);
            return s;
        });
    }
    return status;
}

int32_t IntParamC::load(ChunkReaderC* reader)
{
    return read_level(reader, [&](uint32_t id, uint32_t version) -> int32_t {
        if (version != PARAM_CHUNK_VERSION)
            return CHUNK_OK;
        if (id == PARAM_CHUNK_HEADER)
            return load_header(reader, true);
        if (id == PARAM_CHUNK_INT_VALUE) {
            int32_t value = 0, increment = 0, minimum = 0, maximum = 0;
            const int32_t status = read_ints(reader, {&value, &increment, &minimum, &maximum});
            if (chunk_ok(status))
                set_stored_values(value, increment, minimum, maximum);
            return status;
        }
        if (id == PARAM_CHUNK_INT_LABEL) {
            std::string text;
            int32_t value = 0;
            int32_t status = reader->read_text(text);
            if (chunk_ok(status))
                status = read_i32(reader, &value);
            if (chunk_ok(status)) {
                // A label is added only after its text and value were both read. Appending can
                // leave the list unsorted and with duplicates, and finish_load repairs both.
                m_rLabels.emplace_back(value, std::move(text));
                status = zx::LoadScopeC::defer(this, &IntParamC::finish_load, reader);
            }
            return status;
        }
        return CHUNK_OK;
    });
}

// The shared interface passes the step as a float; the member keeps a whole number.
void IntParamC::set_increment(float increment) { m_iIncrement = truncate_to_int(increment); }
float IntParamC::get_increment() { return float(m_iIncrement); }

bool IntParamC::get_range(float* minimum, float* maximum)
{
    minimum[0] = float(m_iMin);
    maximum[0] = float(m_iMax);
    return (m_ui32Flags & PF_CLAMPED) != 0;
}

void IntParamC::set_range(int32_t minimum, int32_t maximum)
{
    m_iMin = minimum;
    m_iMax = maximum;
    if (minimum != maximum)
        m_ui32Flags |= PF_CLAMPED;
    else
        m_ui32Flags &= ~PF_CLAMPED;
}

int32_t IntParamC::get_min() { return m_iMin; }
int32_t IntParamC::get_max() { return m_iMax; }
void IntParamC::clear_labels() { m_rLabels.clear(); }

int32_t IntParamC::finish_load(void* object, ChunkReaderC*, bool)
{
    // In order of value; of labels with one value the text read last stays,
    // as if each had been set with set_label.
    auto& labels = static_cast<IntParamC*>(object)->m_rLabels;
    // The sort must be stable so that among equal values the order of arrival survives and the
    // last one read wins. For example (3,a), (1,b), (3,c) sorts to (1,b), (3,a), (3,c) and ends as
    // (1,b), (3,c).
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (kept > 0 && labels[kept - 1].first == labels[i].first)
            labels[kept - 1].second = std::move(labels[i].second);
        else if (kept != i)
            labels[kept++] = std::move(labels[i]);
        else
            ++kept;
    }
    labels.resize(kept);
    return CHUNK_OK;
}

void IntParamC::set_label(int32_t value, const std::string& text)
{
    // The list stays in ascending order of value, one label per value.
    auto it = std::lower_bound(m_rLabels.begin(), m_rLabels.end(), value,
                               [](const auto& label, int32_t v) { return label.first < v; });
    if (it != m_rLabels.end() && it->first == value)
        it->second = text;
    else
        m_rLabels.insert(it, {value, text});
}

void IntParamC::set_label(int32_t value, const char* text) { set_label(value, std::string(text ? text : "")); }
int32_t IntParamC::get_label_count() { return int32_t(m_rLabels.size()); }

// The pointer belongs to the stored string and should not be kept across changes to the labels; an
// index out of range gives an empty string.
const char* IntParamC::get_label_text(int32_t index)
{
    return index >= 0 && index < get_label_count() ? m_rLabels[size_t(index)].second.c_str() : "";
}

// A bad index gives 0, which can also be a real label value, so check against get_label_count
// first.
int32_t IntParamC::get_label_value(int32_t index)
{
    return index >= 0 && index < get_label_count() ? m_rLabels[size_t(index)].first : 0;
}

void IntParamC::remove_label(int32_t value)
{
    std::erase_if(m_rLabels, [value](const auto& label) { return label.first == value; });
}

int32_t IntParamC::set_value(int32_t time, int32_t value)
{
    if (m_ui32Flags & PF_CLAMPED)
        value = clamp_int(value, m_iMin, m_iMax);
    m_iValue = value;
    // Works on an empty track too: the flag alone is enough for write_key to add a first key.
    // m_iValue is kept in step so it can serve when there are no keys.
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        const float values[TRACK_MAX_CHANNELS] = {float(value), 0.0f, 0.0f, 0.0f};
        write_key(time, values);
    }
    return int32_t(notify(time));
}

void IntParamC::get_value(int32_t time, int32_t* out)
{
    if (!is_animated()) {
        *out = m_iValue;
        return;
    }
    int32_t value = 0;
    m_pTrack->get_int(&value, time);
    *out = (m_ui32Flags & PF_CLAMPED) ? clamp_int(value, m_iMin, m_iMax) : value;
}
