// Parameters: construction, copy / restore, set and get with their clamping
// rules, the animated write path, file references, labels and the stored
// form. See param.h for ownership and the clamping rules.
#include "animation/param.h"

#include <algorithm>
#include <cstring>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/animation_ids.h"
#include "document/file_handle.h"
#include "document/importable.h"
#include "document/param_group.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

using namespace zx::fields;

namespace {

// Implements several kinds of parameter over one base: ParamC keeps flags, name, parent and track,
// and the derived classes add their value and its limits or filters. Setting a value limits or
// checks it, stores it, edits a key under the undo recorder when PF_ANIMATED is set, and ends with
// notify to the parent group. Reading uses the track only while it has keys, else the stored
// member. Normal objects own their track, while undo copies are built without one and do not
// release what they borrow. Saving writes a header chunk and then value chunks, which loading
// picks out by id.
constexpr size_t MAX_LABEL_LENGTH = 255;
constexpr float COLOR_INCREMENT = 1.0f / 256.0f;

// Below-minimum first, in the "not >= minimum" form so NaN takes the minimum.
float clamp_float(float v, float minimum, float maximum)
{
    if (!(v >= minimum))
        v = minimum;
    // Runs after the minimum test, so with reversed limits the maximum wins: 7 with minimum 10 and
    // maximum 5 is raised to 10 and then cut to 5.
    if (v > maximum)
        v = maximum;
    return v;
}

int32_t clamp_int(int32_t v, int32_t minimum, int32_t maximum)
{
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

// Limits each channel on its own, alpha included: (1.5, 0.5, -0.2, NaN) becomes (1, 0.5, 0, 0).
ColorC clamp_color(ColorC c)
{
    return ColorC{clamp_float(c.r, 0.0f, 1.0f), clamp_float(c.g, 0.0f, 1.0f), clamp_float(c.b, 0.0f, 1.0f),
                  clamp_float(c.a, 0.0f, 1.0f)};
}

// Walks the chunks of one level: onChunk reads what it knows (or nothing),
// the chunk is closed after it. The end of the level is success.
// A parameter's track may come in several pieces: they are finished once,
// at the end of the outermost load around them.
template <class F>
int32_t read_level(ChunkReaderC* reader, F&& onChunk)
{
    return zx::load_in_scope(reader, [&] {
        for (;;) {
            int32_t status = reader->next_chunk();
            if (status == CHUNK_END)
                return CHUNK_OK;
            if (status != CHUNK_OK)
                return status;
            status = onChunk(reader->get_chunk_id(), reader->get_chunk_version());
            if (!chunk_ok(status))
                return status;
            // Also reached when onChunk ignored the chunk, which is how unknown ids and other
            // versions are stepped over without failing the load. After a failed onChunk the chunk
            // is not closed, and the status goes straight to the caller.
            status = reader->exit_chunk();
            if (!chunk_ok(status))
                return status;
        }
    });
}

// Runs edit on the key at time (added when missing) with the recorder
// attached to the track and then to the key, each given its previous
// recorder back afterwards.
template <class F>
void edit_key(AnimTrackC* track, RevisionC* undo, int32_t time, bool updateTangents, F&& edit)
{
    // The lookup decides whether a key must be added; add_key waits until begin_editing has
    // attached the recorder, so the addition happens under it.
    AnimKeyC* key = track->find_key(time);
    RevisionC* trackPrevious = track->begin_editing(undo);
    if (!key)
        key = track->add_key(time);
    RevisionC* keyPrevious = key->begin_editing(undo);
    edit(key);
    key->set_undo(keyPrevious);
    // Runs before the track gets its previous recorder back, so changes to tangents happen under
    // undo as well. File references pass false and skip it.
    if (updateTangents)
        track->update_tangents();
    track->set_undo(trackPrevious);
}

int32_t write_floats(ChunkWriterC* writer, std::initializer_list<float> values)
{
    int32_t status = CHUNK_OK;
    for (float v : values) {
        if (status == CHUNK_OK)
            status = write_f32(writer, v);
    }
    return status;
}

// The list order is the stored order, so it must match the one given to read_ints for the same
// chunk. After a failure the remaining values are skipped.
int32_t write_ints(ChunkWriterC* writer, std::initializer_list<int32_t> values)
{
    int32_t status = CHUNK_OK;
    for (int32_t v : values) {
        if (status == CHUNK_OK)
            status = write_i32(writer, v);
    }
    return status;
}

// Fields are filled one by one, in list order, until a read fails; those after it keep what they
// held.
int32_t read_floats(ChunkReaderC* reader, std::initializer_list<float*> fields)
{
    int32_t status = CHUNK_OK;
    for (float* f : fields) {
        if (chunk_ok(status))
            status = read_f32(reader, f);
    }
    return status;
}

int32_t read_ints(ChunkReaderC* reader, std::initializer_list<int32_t*> fields)
{
    int32_t status = CHUNK_OK;
    for (int32_t* f : fields) {
        if (chunk_ok(status))
            status = read_i32(reader, f);
    }
    return status;
}

// Starts a chunk, lets body write its content, completes the chunk.
template <class F>
int32_t write_chunk(ChunkWriterC* writer, uint32_t id, F&& body)
{
    // After a failed start or body complete_chunk is not called, so the first error reaches the
    // caller as it is.
    int32_t status = writer->start_chunk(id, PARAM_CHUNK_VERSION);
    if (status == CHUNK_OK)
        status = body();
    if (status == CHUNK_OK)
        status = writer->complete_chunk();
    return status;
}

} // namespace

// ================================================================ ParamC

ParamC::ParamC() = default;

// Does not create the track: the derived constructors do, since they know the key kind. A null
// name becomes an empty string, as std::string cannot be built from a null pointer.
ParamC::ParamC(ParamGroupC* parent, const char* name, int32_t id, int32_t style, bool animatable)
    : m_iId(id), m_iStyle(style), m_ui32Flags(PF_DEFAULT | (animatable ? PF_ANIMATABLE : 0u)),
      m_sName(name ? name : ""), m_pParent(parent)
{
}

ParamC::ParamC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

ParamC::~ParamC()
{
    // An undo copy only borrows the live object's track through share_track; releasing it here
    // would pull it from under the live object.
    if (!is_undo_copy())
        release_block(m_pTrack);
}

// Replaces the whole word, so bits kept by other methods, such as PF_CLAMPED from set_range and
// PF_FILE from the file constructors, must be in the argument if they are to survive.
void ParamC::set_flags(uint32_t flags) { m_ui32Flags = flags; }
void ParamC::add_flags(uint32_t flags) { m_ui32Flags |= flags; }
void ParamC::del_flags(uint32_t flags) { m_ui32Flags &= ~flags; }
void ParamC::toggle_flags(uint32_t flags) { m_ui32Flags ^= flags; }
uint32_t ParamC::get_flags() { return m_ui32Flags; }
// Values below 1 are raised to 1: both 0 and -5 give 1.
void ParamC::set_extra(int32_t extra) { m_iExtra = extra < 1 ? 1 : extra; }
int32_t ParamC::get_extra() { return m_iExtra; }
void ParamC::set_name(const char* name) { m_sName = name ? name : ""; }
const char* ParamC::get_name() { return m_sName.c_str(); }
// Only swaps the pointer: the former track is not released, and the destructor later releases
// whichever track is held then.
void ParamC::set_track(AnimTrackC* track) { m_pTrack = track; }
AnimTrackC* ParamC::get_track() { return m_pTrack; }
void ParamC::set_id(int32_t id) { m_iId = id; }
int32_t ParamC::get_id() { return m_iId; }
void ParamC::set_style(int32_t style) { m_iStyle = style; }
int32_t ParamC::get_style() { return m_iStyle; }
void ParamC::set_parent(ParamGroupC* parent) { m_pParent = parent; }
ParamGroupC* ParamC::get_parent() { return m_pParent; }

// The flag alone is not enough. With PF_ANIMATED set but no keys yet, readers must fall back to
// the stored value, and m_pTrack has to be tested before key_count is called on it.
bool ParamC::is_animated() const
{
    return (m_ui32Flags & PF_ANIMATED) && m_pTrack && m_pTrack->key_count() > 0;
}

// Identity goes along too: after a copy both objects have the same id and parent, so notify
// reports under the same id until set_id or set_parent is called. The track is left to copy_track
// or share_track, because copying and undo treat it differently.
void ParamC::copy_common(const ParamC& other)
{
    m_iId = other.m_iId;
    m_iStyle = other.m_iStyle;
    m_ui32Flags = other.m_ui32Flags;
    m_iExtra = other.m_iExtra;
    m_pParent = other.m_pParent;
    m_sName = other.m_sName;
}

// Last step of the setters below. A parameter without a parent reports to nobody and gives 0.
uint32_t ParamC::notify(int32_t time) { return m_pParent ? m_pParent->update_notify(m_iId, time) : 0; }

void ParamC::copy_track(const ParamC& other)
{
    if (!other.m_pTrack)
        return;
    if (m_pTrack) {
        m_pTrack->copy(other.m_pTrack);
    } else if (!is_undo_copy()) {
        // A live object without a track gets one of its own, so the two do not share keys. An undo
        // copy is left without, since its destructor would not release it.
        m_pTrack = other.m_pTrack->create();
        m_pTrack->copy(other.m_pTrack);
    }
}

// Both objects then point at one track, and no copy or count is made. The is_undo_copy test in the
// destructor is what keeps the track with a single owner.
void ParamC::share_track(const ParamC& other) { m_pTrack = other.m_pTrack; }

// The track is written inside the header chunk, after flags and extra, so load_header must be
// given the same withTrack choice. FileParamC passes false and stores its track in a chunk of its
// own.
int32_t ParamC::save_header(ChunkWriterC* writer, bool withTrack)
{
    return write_chunk(writer, PARAM_CHUNK_HEADER, [&] {
        int32_t status = write_u32(writer, m_ui32Flags);
        if (status == CHUNK_OK)
            status = write_i32(writer, m_iExtra);
        if (status == CHUNK_OK && withTrack && m_pTrack)
            status = m_pTrack->save(writer);
        return status;
    });
}

int32_t ParamC::load_header(ChunkReaderC* reader, bool withTrack)
{
    uint32_t flags = 0;
    int32_t extra = 0;
    int32_t status = read_u32(reader, &flags);
    if (chunk_ok(status))
        status = read_i32(reader, &extra);
    if (!chunk_ok(status))
        return status;
    // Set only after both reads succeeded, so a broken header changes neither. The flags replace
    // all bits, which brings PF_CLAMPED and PF_ANIMATED back without a call to set_range.
    m_ui32Flags = flags;
    m_iExtra = extra;
    if (withTrack && m_pTrack)
        status = m_pTrack->load(reader);
    return status;
}

// Callers pass TRACK_MAX_CHANNELS floats with unused ones at 0, and must have checked m_pTrack,
// which is used here untested.
void ParamC::write_key(int32_t time, const float* values)
{
    edit_key(m_pTrack, get_undo(), time, true, [&](AnimKeyC* key) {
        ValueKeyC* valueKey = as_value_key(key);
        // set_value gets no length, so the channel count is checked against the size of the array
        // first. A key that fails the test is still found or added, but its value is not set.
        if (valueKey && valueKey->channels() <= TRACK_MAX_CHANNELS)
            valueKey->set_value(values);
    });
}

// ================================================================ IntParamC

IntParamC::IntParamC() { m_pTrack = new AnimTrackC(TK_INTEGER); }

IntParamC::IntParamC(ParamGroupC* parent, const char* name, int32_t value, int32_t id, int32_t style,
                     bool animatable, int32_t minimum, int32_t maximum, int32_t increment)
    : ParamC(parent, name, id, style, animatable), m_iValue(value), m_iIncrement(increment)
{
    // Must come before the clamp: it stores the limits and sets PF_CLAMPED. Value -3 with limits 0
    // and 10 starts as 0, while equal limits leave it at -3.
    IntParamC::set_range(minimum, maximum);
    if (m_ui32Flags & PF_CLAMPED)
        m_iValue = clamp_int(m_iValue, m_iMin, m_iMax);
    m_pTrack = new AnimTrackC(TK_INTEGER);
}

IntParamC::IntParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

// finish_load is deferred with a raw pointer to this object, so the entry has to go before the
// object does.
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
    // Shares rather than copies the track, so a restore brings back fields and labels but not the
    // contents of keys; those are edited under the recorder in edit_key.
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
        // The limits are taken as stored, without a call to set_range; whether they apply follows
        // from PF_CLAMPED in the header chunk.
        if (id == PARAM_CHUNK_INT_VALUE)
            return read_ints(reader, {&m_iValue, &m_iIncrement, &m_iMin, &m_iMax});
        if (id == PARAM_CHUNK_INT_LABEL) {
            std::string text;
            int32_t value = 0;
            int32_t status = reader->read_text(text);
            if (chunk_ok(status))
                status = read_i32(reader, &value);
            if (chunk_ok(status)) {
                // Appends without searching for a place, which avoids an ordered insert per label
                // but can leave the list out of order until finish_load has run.
                m_rLabels.emplace_back(value, std::move(text));
                status = zx::LoadScopeC::defer(this, &IntParamC::finish_load, reader);
            }
            return status;
        }
        return CHUNK_OK;
    });
}

void IntParamC::set_increment(float increment) { m_iIncrement = truncate_to_int(increment); }
float IntParamC::get_increment() { return float(m_iIncrement); }

bool IntParamC::get_range(float* minimum, float* maximum)
{
    minimum[0] = float(m_iMin);
    maximum[0] = float(m_iMax);
    return (m_ui32Flags & PF_CLAMPED) != 0;
}

// Only the limits and the flag change. A current value outside the new range stays until the next
// set_value: with 8 stored, set_range(0, 5) leaves m_iValue at 8.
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
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        // kept counts the finished entries at the front. With (1,a), (1,b), (2,c), entry 0 stays,
        // entry 1 only gives its text to entry 0, and entry 2 moves to place 1, so resize leaves
        // (1,b), (2,c). The kept != i test avoids moving an entry onto itself.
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
    // lower_bound gives the first label not below value, so one comparison tells an existing label
    // from a free place, and inserting there keeps the order.
    if (it != m_rLabels.end() && it->first == value)
        it->second = text;
    else
        m_rLabels.insert(it, {value, text});
}

void IntParamC::set_label(int32_t value, const char* text) { set_label(value, std::string(text ? text : "")); }
int32_t IntParamC::get_label_count() { return int32_t(m_rLabels.size()); }

const char* IntParamC::get_label_text(int32_t index)
{
    return index >= 0 && index < get_label_count() ? m_rLabels[size_t(index)].second.c_str() : "";
}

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
    // Asks for the flag only, not is_animated(), as the first key has to come from here: with an
    // empty track is_animated() is false.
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
    // The result is clamped on the way out, since set_range does not go back over existing keys.
    m_pTrack->get_int(&value, time);
    *out = (m_ui32Flags & PF_CLAMPED) ? clamp_int(value, m_iMin, m_iMax) : value;
}

// ================================================================ FloatParamC

FloatParamC::FloatParamC() { m_pTrack = new AnimTrackC(TK_FLOAT); }

FloatParamC::FloatParamC(ParamGroupC* parent, const char* name, float value, int32_t id, int32_t style,
                         bool animatable, float minimum, float maximum, float increment)
    : ParamC(parent, name, id, style, animatable), m_fValue(value), m_fIncrement(increment)
{
    FloatParamC::set_range(minimum, maximum);
    if (m_ui32Flags & PF_CLAMPED)
        m_fValue = clamp_float(m_fValue, m_fMin, m_fMax);
    m_pTrack = new AnimTrackC(TK_FLOAT);
}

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
        if (id == PARAM_CHUNK_FLOAT_VALUE)
            return read_floats(reader, {&m_fValue, &m_fIncrement, &m_fMin, &m_fMax});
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
    // A NaN value with a range ends as the minimum through clamp_float; without a range it is
    // stored unchanged.
    if (m_ui32Flags & PF_CLAMPED)
        value = clamp_float(value, m_fMin, m_fMax);
    m_fValue = value;
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        const float values[TRACK_MAX_CHANNELS] = {value, 0.0f, 0.0f, 0.0f};
        write_key(time, values);
    }
    return int32_t(notify(time));
}

void FloatParamC::get_value(int32_t time, float* out)
{
    // PF_ANIMATED without keys also ends here, so the stored value is returned until a key exists.
    if (!is_animated()) {
        *out = m_fValue;
        return;
    }
    float value = 0.0f;
    m_pTrack->get_float(&value, time);
    *out = (m_ui32Flags & PF_CLAMPED) ? clamp_float(value, m_fMin, m_fMax) : value;
}

// ================================================================ Vec2ParamC

Vec2ParamC::Vec2ParamC() { m_pTrack = new AnimTrackC(TK_VECTOR2); }

Vec2ParamC::Vec2ParamC(ParamGroupC* parent, const char* name, const Vec2C& value, int32_t id, int32_t style,
                       bool animatable, const Vec2C& minimum, const Vec2C& maximum, float increment)
    : ParamC(parent, name, id, style, animatable), m_rValue(value), m_fIncrement(increment)
{
    Vec2ParamC::set_range(minimum, maximum);
    // One flag covers both axes, but each is clamped to its own limits: (5, -1) within (0, 0) to
    // (3, 3) becomes (3, 0).
    if (m_ui32Flags & PF_CLAMPED) {
        m_rValue.x = clamp_float(m_rValue.x, m_rMin.x, m_rMax.x);
        m_rValue.y = clamp_float(m_rValue.y, m_rMin.y, m_rMax.y);
    }
    m_pTrack = new AnimTrackC(TK_VECTOR2);
}

Vec2ParamC::Vec2ParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

Vec2ParamC* Vec2ParamC::create() { return new Vec2ParamC(); }

EditableBlockC* Vec2ParamC::create_for_undo(EditableBlockC* liveObject) { return new Vec2ParamC(liveObject); }

void Vec2ParamC::copy(EditableBlockC* other)
{
    auto* from = dynamic_cast<Vec2ParamC*>(other);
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
    share_track(*from);
}

int32_t Vec2ParamC::save(ChunkWriterC* writer)
{
    int32_t status = save_header(writer, true);
    if (status == CHUNK_OK) {
        status = write_chunk(writer, PARAM_CHUNK_VECTOR2_VALUE, [&] {
            // Stored as x and y of the value, the increment, then minimum and maximum; load lists
            // its pointers in this same order.
            return write_floats(writer,
                                {m_rValue.x, m_rValue.y, m_fIncrement, m_rMin.x, m_rMin.y, m_rMax.x, m_rMax.y});
        });
    }
    return status;
}

int32_t Vec2ParamC::load(ChunkReaderC* reader)
{
    return read_level(reader, [&](uint32_t id, uint32_t version) -> int32_t {
        if (version != PARAM_CHUNK_VERSION)
            return CHUNK_OK;
        if (id == PARAM_CHUNK_HEADER)
            return load_header(reader, true);
        if (id == PARAM_CHUNK_VECTOR2_VALUE) {
            return read_floats(reader,
                               {&m_rValue.x, &m_rValue.y, &m_fIncrement, &m_rMin.x, &m_rMin.y, &m_rMax.x, &m_rMax.y});
        }
        return CHUNK_OK;
    });
}

void Vec2ParamC::set_increment(float increment) { m_fIncrement = increment; }
float Vec2ParamC::get_increment() { return m_fIncrement; }

// Each array must have room for two floats, where the integer and float versions fill one, so the
// size needed depends on the parameter type.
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
    // The flag is cleared only when the whole vectors are equal. With minimum (0, 0) and maximum
    // (1, 0) clamping is on and y is held at 0.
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
    if (m_ui32Flags & PF_CLAMPED) {
        value.x = clamp_float(value.x, m_rMin.x, m_rMax.x);
        value.y = clamp_float(value.y, m_rMin.y, m_rMax.y);
    }
    *out = value;
}

// ================================================================ ColorParamC

ColorParamC::ColorParamC() { m_pTrack = new AnimTrackC(TK_COLOR); }

ColorParamC::ColorParamC(ParamGroupC* parent, const char* name, const ColorC& value, int32_t id, int32_t style,
                         bool animatable)
    : ParamC(parent, name, id, style, animatable), m_rValue(value)
{
    // Channel limits are fixed at 0 to 1, so the constructor takes none and this class does not
    // consult PF_CLAMPED.
    m_pTrack = new AnimTrackC(TK_COLOR);
}

ColorParamC::ColorParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

ColorParamC* ColorParamC::create() { return new ColorParamC(); }

EditableBlockC* ColorParamC::create_for_undo(EditableBlockC* liveObject) { return new ColorParamC(liveObject); }

void ColorParamC::copy(EditableBlockC* other)
{
    auto* from = dynamic_cast<ColorParamC*>(other);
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
        if (id == PARAM_CHUNK_COLOR_VALUE)
            return read_floats(reader, {&m_rValue.r, &m_rValue.g, &m_rValue.b, &m_rValue.a});
        return CHUNK_OK;
    });
}

void ColorParamC::set_increment(float) {}
float ColorParamC::get_increment() { return COLOR_INCREMENT; }

bool ColorParamC::get_range(float* minimum, float* maximum)
{
    // Fills four floats per array, one for each channel. The result is true regardless of
    // PF_CLAMPED, as set_value limits colors without asking the flag.
    std::fill_n(minimum, 4, 0.0f);
    std::fill_n(maximum, 4, 1.0f);
    return true;
}

int32_t ColorParamC::set_value(int32_t time, const ColorC& value)
{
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
    m_pTrack->get_color(&value, time);
    *out = clamp_color(value);
}

// ================================================================ FileParamC

FileParamC::FileParamC()
{
    m_ui32Flags |= PF_FILE;
    m_pTrack = new AnimTrackC(TK_FILE);
}

FileParamC::FileParamC(ParamGroupC* parent, const char* name, const FamilyIdentC& superClassFilter,
                       const ClassIdentC& classFilter, int32_t id, int32_t style, bool animatable)
    : ParamC(parent, name, id, style, animatable), m_rSuperClassFilter(superClassFilter), m_rClassFilter(classFilter)
{
    // Added after the base constructor, which has set PF_DEFAULT and perhaps PF_ANIMATABLE; a
    // plain assignment would lose them.
    m_ui32Flags |= PF_FILE;
    m_pTrack = new AnimTrackC(TK_FILE);
}

FileParamC::FileParamC(EditableBlockC* liveObject) : ParamC(liveObject) {}

FileParamC* FileParamC::create() { return new FileParamC(); }

EditableBlockC* FileParamC::create_for_undo(EditableBlockC* liveObject) { return new FileParamC(liveObject); }

void FileParamC::copy(EditableBlockC* other)
{
    // A copy (and so a duplicate) keeps the file keys: the track is
    // duplicated, as for every other parameter.
    auto* from = dynamic_cast<FileParamC*>(other);
    if (!from || from == this)
        return;
    copy_fields(*from);
    copy_track(*from);
}

void FileParamC::restore(EditableBlockC* other)
{
    // The track stays this object's: the undo recorder restores the keys.
    auto* from = dynamic_cast<FileParamC*>(other);
    if (from && from != this)
        copy_fields(*from);
}

bool FileParamC::has_own_time() const
{
    // Compared as stored bits: -0.0 and NaN scales are kept as well.
    uint32_t scale = 0, one = 0;
    const float unit = 1.0f;
    std::memcpy(&scale, &m_fTimeScale, 4);
    std::memcpy(&one, &unit, 4);
    return m_iTimeOffset != 0 || scale != one;
}

// Shared by copy and restore, which differ only in what they do with the track. The handle is
// copied as a plain pointer, without add_reference.
void FileParamC::copy_fields(const FileParamC& from)
{
    copy_common(from);
    m_pHandle = from.m_pHandle;
    m_rSuperClassFilter = from.m_rSuperClassFilter;
    m_rClassFilter = from.m_rClassFilter;
    m_iTimeOffset = from.m_iTimeOffset;
    m_fTimeScale = from.m_fTimeScale;
}

int32_t FileParamC::save(ChunkWriterC* writer)
{
    // Passes false because file keys go into PARAM_CHUNK_FILE_TRACK below; load_header is called
    // with false to match.
    int32_t status = save_header(writer, false);
    if (status == CHUNK_OK && m_pTrack && m_pTrack->key_count() > 0)
        status = write_chunk(writer, PARAM_CHUNK_FILE_TRACK, [&] { return m_pTrack->save(writer); });
    if (status == CHUNK_OK && m_pHandle) {
        // The filters travel with the handle, so a parameter without a file stores neither, and
        // the object being loaded keeps the filters it had.
        status = write_chunk(writer, PARAM_CHUNK_FILE_HANDLE, [&] {
            int32_t s = write_i32(writer, m_pHandle->get_id());
            for (uint32_t word : {m_rSuperClassFilter.get(), m_rClassFilter.get_a(), m_rClassFilter.get_b()}) {
                if (s == CHUNK_OK)
                    s = write_u32(writer, word);
            }
            return s;
        });
    }
    // Without a file the time chunk is written only when it carries
    // something, so a parameter left at offset 0 and scale 1 keeps its
    // short stored form; loading reads the chunk with or without a file.
    if (status == CHUNK_OK && (m_pHandle || has_own_time())) {
        status = write_chunk(writer, PARAM_CHUNK_FILE_TIME, [&] {
            int32_t s = write_i32(writer, m_iTimeOffset);
            if (s == CHUNK_OK)
                s = write_f32(writer, m_fTimeScale);
            return s;
        });
    }
    return status;
}

int32_t FileParamC::load(ChunkReaderC* reader)
{
    return read_level(reader, [&](uint32_t id, uint32_t version) -> int32_t {
        if (version != PARAM_CHUNK_VERSION)
            return CHUNK_OK;
        if (id == PARAM_CHUNK_HEADER)
            return load_header(reader, false);
        if (id == PARAM_CHUNK_FILE_HANDLE) {
            // An id of -1 stands for no file. The four reads go into locals so that a failure part
            // way leaves handle and filters unchanged.
            int32_t handleId = -1;
            uint32_t superClass = 0, classA = 0, classB = 0;
            int32_t status = read_i32(reader, &handleId);
            if (chunk_ok(status))
                status = read_u32(reader, &superClass);
            if (chunk_ok(status))
                status = read_u32(reader, &classA);
            if (chunk_ok(status))
                status = read_u32(reader, &classB);
            if (!chunk_ok(status))
                return status;
            // Cleared first so that an old file does not linger when the id is -1 or before the
            // patch is applied. The reader gets the address of m_pHandle, so this object must stay
            // in place until then.
            m_pHandle = nullptr;
            if (handleId != -1)
                reader->add_file_patch(&m_pHandle, uint32_t(handleId)); // filled in once the file list exists
            m_rSuperClassFilter.set(superClass);
            m_rClassFilter.set(classA, classB);
            return status;
        }
        if (id == PARAM_CHUNK_FILE_TIME) {
            int32_t status = read_i32(reader, &m_iTimeOffset);
            if (chunk_ok(status))
                status = read_f32(reader, &m_fTimeScale);
            return status;
        }
        if (id == PARAM_CHUNK_FILE_TRACK)
            return m_pTrack ? m_pTrack->load(reader) : CHUNK_OK;
        return CHUNK_OK;
    });
}

void FileParamC::set_increment(float) {}
float FileParamC::get_increment() { return 1.0f; }
// Files have no range: both pointers are left untouched, so the caller must look at the result
// before reading through them.
bool FileParamC::get_range(float*, float*) { return false; }

int32_t FileParamC::set_file(int32_t time, FileHandleC* handle)
{
    // Stays null unless the handle has an importable that fits both filters. A refused file
    // therefore clears the reference, in the key as well as in m_pHandle, instead of keeping the
    // former one.
    FileHandleC* accepted = nullptr;
    if (ImportableC* importable = handle ? handle->get_importable() : nullptr) {
        const bool classFits = m_rClassFilter == CLASSID_NULL || importable->get_class_id() == m_rClassFilter;
        const bool familyFits = m_rSuperClassFilter == FamilyIdentC(FAMILY_NULL) ||
                                importable->get_super_class_id() == m_rSuperClassFilter;
        if (classFits && familyFits)
            accepted = handle;
    }
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        edit_key(m_pTrack, get_undo(), time, false, [&](AnimKeyC* key) {
            if (FileRefKeyC* fileKey = as_file_key(key))
                fileKey->set_file(accepted);
        });
    }
    m_pHandle = accepted;
    return int32_t(notify(time));
}

// Both out pointers must be valid in the unanimated case. There the file time is (time + offset) *
// scale: time 4800, offset 200 and scale 0.5 give 2500. The sum is made in 64 bits so it cannot
// overflow before the conversion to float.
void FileParamC::get_file(int32_t time, FileHandleC** handle, int32_t* fileTime)
{
    if (is_animated()) {
        m_pTrack->get_file(handle, fileTime, time);
        return;
    }
    *handle = m_pHandle;
    *fileTime = truncate_to_int(float(int64_t(time) + m_iTimeOffset) * m_fTimeScale);
}

FileHandleC* FileParamC::get_file_handle(int32_t time)
{
    FileHandleC* handle = nullptr;
    int32_t fileTime = 0;
    get_file(time, &handle, &fileTime);
    return handle;
}

FamilyIdentC FileParamC::get_super_class_filter() { return m_rSuperClassFilter; }
ClassIdentC FileParamC::get_class_filter() { return m_rClassFilter; }
// Applies to later set_file calls only; a file already chosen is not checked again.
void FileParamC::set_super_class_filter(FamilyIdentC filter) { m_rSuperClassFilter = filter; }
void FileParamC::set_class_filter(ClassIdentC filter) { m_rClassFilter = filter; }

// Writes to one place only: the key at time when PF_ANIMATED is set and there is a track, else the
// member. With an empty track the call therefore adds a key and leaves m_iTimeOffset alone.
int32_t FileParamC::set_time_offset(int32_t time, int32_t offset)
{
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        edit_key(m_pTrack, get_undo(), time, false, [&](AnimKeyC* key) {
            if (FileRefKeyC* fileKey = as_file_key(key))
                fileKey->set_time_offset(offset);
        });
    } else {
        m_iTimeOffset = offset;
    }
    return int32_t(notify(time));
}

int32_t FileParamC::set_time_scale(int32_t time, float scale)
{
    if ((m_ui32Flags & PF_ANIMATED) && m_pTrack) {
        edit_key(m_pTrack, get_undo(), time, false, [&](AnimKeyC* key) {
            if (FileRefKeyC* fileKey = as_file_key(key))
                fileKey->set_time_scale(scale);
        });
    } else {
        m_fTimeScale = scale;
    }
    return int32_t(notify(time));
}

int32_t FileParamC::get_time_offset(int32_t time)
{
    // Falls back to the member both when unanimated and when no file key is in effect.
    const FileRefKeyC* key = is_animated() ? as_file_key(m_pTrack->key_in_effect(time)) : nullptr;
    return key ? key->time_offset() : m_iTimeOffset;
}

float FileParamC::get_time_scale(int32_t time)
{
    const FileRefKeyC* key = is_animated() ? as_file_key(m_pTrack->key_in_effect(time)) : nullptr;
    return key ? key->time_scale() : m_fTimeScale;
}

int32_t FileParamC::get_file_duration(int32_t time, FrameTimeC* frameTime)
{
    // The members serve the unanimated case; a key in effect replaces file and scale together, so
    // the two are not mixed from different sources.
    FileHandleC* file = m_pHandle;
    float scale = m_fTimeScale;
    if (is_animated()) {
        const FileRefKeyC* key = as_file_key(m_pTrack->key_in_effect(time));
        // Here a missing file key means no duration, -1, unlike get_time_scale, which falls back
        // to the member.
        if (!key)
            return -1;
        file = key->file();
        scale = key->time_scale();
    }
    ImportableC* importable = file ? file->get_importable() : nullptr;
    if (!importable)
        return -1;
    // Divides where get_file multiplies, so the duration shrinks as the scale grows: a file of
    // 4800 with scale 2 gives 2400, with scale 0.5 it gives 9600.
    return truncate_to_int(float(importable->get_duration(frameTime)) / scale);
}

float FileParamC::get_file_start(int32_t time, FrameTimeC* frameTime)
{
    FileHandleC* file = get_file_handle(time);
    ImportableC* importable = file ? file->get_importable() : nullptr;
    return importable ? importable->get_start_label(frameTime) : 0.0f;
}

float FileParamC::get_file_end(int32_t time, FrameTimeC* frameTime)
{
    FileHandleC* file = get_file_handle(time);
    ImportableC* importable = file ? file->get_importable() : nullptr;
    return importable ? importable->get_end_label(frameTime) : 0.0f;
}

int32_t FileParamC::file_changed(FileHandleC* handle)
{
    if (is_animated()) {
        // Looks for the earliest key that uses the file, comparing times rather than relying on
        // key order. With the file in keys at 300 and 200, the parent is notified once, for 200.
        const FileRefKeyC* first = nullptr;
        for (int32_t i = 0; i < m_pTrack->key_count(); ++i) {
            const FileRefKeyC* key = as_file_key(m_pTrack->get_key(i));
            if (key && key->file() == handle && (!first || key->time() < first->time()))
                first = key;
        }
        // Gives 0 without notifying when no key uses the file, even if m_pHandle still does,
        // because animated reads come from the keys.
        return first ? int32_t(notify(first->time())) : 0;
    }
    // An unanimated file holds for all times, so the change is reported at time 0.
    return m_pHandle == handle ? int32_t(notify(0)) : 0;
}

void FileParamC::add_file_references()
{
    if (is_animated()) {
        // One reference per key, not per file: a file used by three keys is counted three times.
        // Keys without a file are skipped.
        for (int32_t i = 0; i < m_pTrack->key_count(); ++i) {
            const FileRefKeyC* key = as_file_key(m_pTrack->get_key(i));
            if (key && key->file())
                key->file()->add_reference();
        }
        return;
    }
    // Reached only when unanimated; with keys the member is not counted, as get_file would not
    // return it.
    if (m_pHandle)
        m_pHandle->add_reference();
}
