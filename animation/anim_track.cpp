// Key tracks: ownership of keys, numeric and file evaluation, tangents, and
// the stored form. Edge rules and open-case decisions are in anim_track.h.
#include "animation/anim_track.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "animation/anim_key.h"
#include "animation/animation_ids.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"
#include "foundation/types.h"

using namespace zx::fields;

namespace {

// Channels of each key type; -1 for codes that leave the count alone.
int32_t channels_for_type(int32_t type)
{
    switch (type) {
    case TK_NONE: return 0;
    // Integers are kept in a float channel too; `get_int` converts the evaluated value back.
    case TK_INTEGER: return 1;
    case TK_FLOAT: return 1;
    case TK_VECTOR2: return 2;
    case TK_VECTOR3: return 3;
    case TK_COLOR: return 4;
    case TK_FILE: return 0;
    default: return -1;
    }
}

// Both behaviours wrap time in the same way. They differ only in `update_tangents`, where OOR_LOOP
// also smooths the curve across the seam.
bool wraps(int32_t behaviour) { return behaviour == OOR_REPEAT || behaviour == OOR_LOOP; }

// A null `error` means the caller wants no text. Longer messages are cut to 127 characters, and
// the attribute lets the compiler check the arguments against the format.
__attribute__((format(printf, 2, 3))) void set_error(std::string* error, const char* format, ...)
{
    if (!error)
        return;
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = text;
}

} // namespace

// ---------------------------------------------------------------- lifetime

AnimTrackC::AnimTrackC(int32_t keyType) { AnimTrackC::set_key_type(keyType); }

// Begins with no keys; `restore` fills it with the live track's key pointers.
AnimTrackC::AnimTrackC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

AnimTrackC::~AnimTrackC()
{
    // A deferred `finish_load` may still hold this pointer, so the scope must drop it before the
    // object goes away.
    zx::LoadScopeC::forget(this);
    // An undo copy filled by `restore` shares its keys with the live track, and releasing them
    // here would take them from under it.
    if (!is_undo_copy())
        release_keys();
}

void AnimTrackC::release_keys()
{
    for (AnimKeyC* key : m_rKeys)
        key->release();
    m_rKeys.clear();
}

AnimTrackC* AnimTrackC::create() { return new AnimTrackC(TK_NONE); }

EditableBlockC* AnimTrackC::create_for_undo(EditableBlockC* liveObject) { return new AnimTrackC(liveObject); }

// Makes a deep copy: each key is cloned, so later edits to either track do not reach the other.
// Compare `restore`, which shares the keys.
void AnimTrackC::copy(EditableBlockC* other)
{
    auto* track = dynamic_cast<AnimTrackC*>(other);
    // Copying a track onto itself would release the keys before they could be cloned.
    if (!track || track == this)
        return;
    m_iStartBehaviour = track->m_iStartBehaviour;
    m_iEndBehaviour = track->m_iEndBehaviour;
    m_iChannels = track->m_iChannels;
    m_iKeyType = track->m_iKeyType;
    if (is_undo_copy())
        m_rKeys.clear(); // shared keys belong to the live track
    else
        release_keys();
    m_rKeys.reserve(track->m_rKeys.size());
    for (AnimKeyC* key : track->m_rKeys) {
        // The virtual `create` gives a clone of the same kind as the source key. A value clone
        // starts with 0 channels and gets its size from `copy`.
        AnimKeyC* clone = key->create();
        clone->copy(key);
        m_rKeys.push_back(clone);
    }
}

// Takes over the key pointers themselves, so key identity survives an undo step and pointers held
// elsewhere still match. The old list is overwritten without releasing anything; keys that drop
// out must be held by someone else, as `remove_key` arranges by handing them to the undo object.
void AnimTrackC::restore(EditableBlockC* other)
{
    auto* track = dynamic_cast<AnimTrackC*>(other);
    if (!track || track == this)
        return;
    m_iStartBehaviour = track->m_iStartBehaviour;
    m_iEndBehaviour = track->m_iEndBehaviour;
    m_iKeyType = track->m_iKeyType;
    m_iChannels = track->m_iChannels;
    m_rKeys = track->m_rKeys;
}

// ---------------------------------------------------------------- keys

int32_t AnimTrackC::get_key_count() { return key_count(); }

AnimKeyC* AnimTrackC::get_key(int32_t index)
{
    return index >= 0 && index < key_count() ? m_rKeys[size_t(index)] : nullptr;
}

// An index out of range is ignored. With an undo object the removed key is handed over to it, so
// the removal can be reverted.
void AnimTrackC::remove_key(int32_t index)
{
    if (index < 0 || index >= key_count())
        return;
    AnimKeyC* key = m_rKeys[size_t(index)];
    m_rKeys.erase(m_rKeys.begin() + index);
    if (m_pUndo)
        m_pUndo->add_discardable_data(key, UNDO_REMOVED);
    else if (!is_undo_copy())
        key->release(); // nobody else holds it: the caller gets nothing back
}

// Looks for an exact time and scans the whole list, so it also works before sorting. Among keys
// with equal times it returns the first.
AnimKeyC* AnimTrackC::find_key(int32_t time)
{
    for (AnimKeyC* key : m_rKeys) {
        if (key->time() == time)
            return key;
    }
    return nullptr;
}

// Inserts a key that keeps what the track shows at `time`, then restores order and tangents. An
// existing key at the same time is not replaced: the new one is placed behind it. The track owns
// the returned key.
AnimKeyC* AnimTrackC::add_key(int32_t time)
{
    AnimKeyC* key = nullptr;
    if (m_iKeyType == TK_FILE) {
        auto* fileKey = new FileRefKeyC();
        // The new key continues with the file and scale in effect at that time. If there is no
        // earlier file key, it stays without a file and at scale 1.
        if (FileRefKeyC* from = as_file_key(key_in_effect(time))) {
            fileKey->set_file(from->file());
            fileKey->set_time_scale(from->time_scale());
        }
        // With offset 0 the file starts from its own time 0 at the new key.
        fileKey->set_time_offset(0);
        key = fileKey;
    } else {
        auto* valueKey = new ValueKeyC(m_iChannels);
        float values[TRACK_MAX_CHANNELS] = {};
        // Must run before the key joins the list, otherwise the new key's zeros would take part in
        // the result.
        evaluate(values, time);
        std::copy_n(values, valueKey->channels(), valueKey->values());
        key = valueKey;
    }
    key->set_time(time);
    // Replaces the constructor's flags: integer tracks step from key to key, other numeric tracks
    // get smooth curves.
    key->set_flags(m_iKeyType == TK_INTEGER ? KF_HOLD : m_iKeyType == TK_FILE ? KF_FILE : KF_SMOOTH);
    m_rKeys.push_back(key);
    sort_keys();
    update_tangents();
    if (m_pUndo)
        m_pUndo->add_discardable_data(key, UNDO_ADDED);
    return key;
}

void AnimTrackC::set_start_behaviour(int32_t b) { m_iStartBehaviour = b; }
void AnimTrackC::set_end_behaviour(int32_t b) { m_iEndBehaviour = b; }
int32_t AnimTrackC::get_start_behaviour() { return m_iStartBehaviour; }
int32_t AnimTrackC::get_end_behaviour() { return m_iEndBehaviour; }

// The sort is stable, so keys with equal times keep their order and the one added later stays
// behind. Evaluation, first and last time and the tangent rules all expect this order.
void AnimTrackC::sort_keys()
{
    std::stable_sort(m_rKeys.begin(), m_rKeys.end(),
                     [](const AnimKeyC* a, const AnimKeyC* b) { return a->time() < b->time(); });
}

int32_t AnimTrackC::get_first_time() { return m_rKeys.empty() ? 0 : m_rKeys.front()->time(); }
int32_t AnimTrackC::get_last_time() { return m_rKeys.empty() ? 0 : m_rKeys.back()->time(); }
int32_t AnimTrackC::get_key_type() { return m_iKeyType; }

// Changes only the track, not its existing keys. After going from TK_FLOAT to TK_VECTOR3 the old
// one-channel keys are too small for `value_key` and evaluate to zeros; in the other direction the
// first channel is used.
void AnimTrackC::set_key_type(int32_t type)
{
    m_iKeyType = type;
    const int32_t channels = channels_for_type(type);
    if (channels >= 0)
        m_iChannels = channels;
}

int32_t AnimTrackC::get_channel_count() { return m_iChannels; }

// ---------------------------------------------------------------- evaluation

int32_t AnimTrackC::locate(int32_t time, int32_t* wrapped) const
{
    // 64-bit so that no pair of stored times can overflow.
    const int32_t n = key_count();
    // The list must not be empty. Returns the index of the key to use as it is, or -1 when the
    // time falls between keys; `*wrapped` then holds the time to search for.
    const int64_t first = m_rKeys.front()->time();
    const int64_t last = m_rKeys.back()->time();
    const int64_t span = last - first;
    int64_t t = time;
    *wrapped = time;
    if (t < first) {
        if (!wraps(m_iStartBehaviour) || span <= 0)
            return 0;
        // The remainder is zero or negative here, as C++ keeps the sign of the dividend. With keys
        // from 0 to 100, time -30 becomes 100 - 30 = 70, and -100 becomes 100, the last key.
        t = last + (t - first) % span;
    } else if (t >= last) {
        if (!wraps(m_iEndBehaviour) || span <= 0)
            return n - 1;
        // With keys from 0 to 100, time 250 becomes 50. Time 100 itself becomes 0, so on a
        // wrapping track the last key's time already shows the first key.
        t = first + (t - first) % span;
    }
    *wrapped = int32_t(t);
    if (t <= first)
        return 0;
    if (t >= last)
        return n - 1;
    return -1;
}

// Gives null for a file key or one with too few channels, so callers can read `m_iChannels` floats
// from the result without running past its array.
const ValueKeyC* AnimTrackC::value_key(int32_t index) const
{
    const ValueKeyC* key = as_value_key(m_rKeys[size_t(index)]);
    return key && key->channels() >= m_iChannels ? key : nullptr;
}

// Bends the segment position `u`: `a` is the share spent speeding up, `b` the share spent slowing
// down, with constant speed between. The ends stay at 0 and 1. With a = b = 0.5, g is 1 and u =
// 0.25 gives 2 * 0.0625 = 0.125.
float AnimTrackC::ease(float u, float a, float b)
{
    if (u == 0.0f || u == 1.0f || a + b == 0.0f)
        return u;
    const float sum = a + b;
    // The two shares may not overlap, so they are scaled to add up to 1: a = b = 1 becomes 0.5
    // each.
    if (sum > 1.0f) {
        a = a / sum;
        b = b / sum;
    }
    const float g = 1.0f / (2.0f - a - b);
    // No division by zero happens at either end: with a = 0 this test fails for u in the range 0
    // to 1, and with b = 0 the next one catches every u below 1.
    if (u < a)
        return (g / a) * (u * u);
    if (u < 1.0f - b)
        return g * (2.0f * u - a);
    return 1.0f - (g / b) * ((1.0f - u) * (1.0f - u));
}

// Writes exactly `m_iChannels` floats to `out`, and zeros where there are no keys or a needed key
// does not fit the track.
void AnimTrackC::evaluate(float* out, int32_t time) const
{
    const int32_t channels = m_iChannels;
    const int32_t n = key_count();
    if (n == 0) {
        std::fill_n(out, channels, 0.0f);
        return;
    }
    int32_t t = time;
    int32_t at = n == 1 ? 0 : locate(time, &t);
    int32_t i = 1;
    if (at == -1) {
        // Stops at the first key later than `t`, so the segment runs from i - 1 to i. Of several
        // keys with equal times the last one becomes its left end.
        while (i < n && m_rKeys[size_t(i)]->time() <= t)
            ++i;
        // A held left key is shown unchanged until the next key's time is reached.
        if (i == n)
            at = n - 1; // only in a list that is not sorted
        else if (m_rKeys[size_t(i - 1)]->flags() & KF_HOLD)
            at = i - 1;
    }
    if (at >= 0) {
        if (const ValueKeyC* key = value_key(at))
            std::copy_n(key->values(), channels, out);
        else
            std::fill_n(out, channels, 0.0f);
        return;
    }
    const ValueKeyC* kp = value_key(i - 1);
    const ValueKeyC* ki = value_key(i);
    if (!kp || !ki) {
        std::fill_n(out, channels, 0.0f);
        return;
    }
    const int64_t tp = kp->time();
    // The differences are taken in 64 bits before the conversion to float. In a sorted list the
    // right key is later than `t`, so the divisor is above zero.
    const float u = float(int64_t(t) - tp) / float(int64_t(ki->time()) - tp);
    // Each segment takes the left key's ease-out and the right key's ease-in.
    const float s = ease(u, kp->ease_out(), ki->ease_in());
    const float* vp = kp->values();
    const float* vi = ki->values();
    // A straight blend needs a linear left key and a right key that is linear or held. Any other
    // pair, such as linear to smooth, uses the tangents.
    if ((kp->flags() & KF_LINEAR) && (ki->flags() & (KF_LINEAR | KF_HOLD))) {
        for (int32_t c = 0; c < channels; ++c)
            out[c] = vp[c] + (vi[c] - vp[c]) * s;
        return;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Cubic Hermite weights. At s = 0 only the left value counts and at s = 1 only the right one;
    // at s = 0.5 the values weigh 0.5 each and the tangents 0.125 and -0.125.
    const float h0 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h1 = -2.0f * s3 + 3.0f * s2;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = s3 - s2;
    const float* outTangent = kp->out_tangents();
    const float* inTangent = ki->in_tangents();
    for (int32_t c = 0; c < channels; ++c)
        out[c] = h0 * vp[c] + h1 * vi[c] + h2 * outTangent[c] + h3 * inTangent[c];
}

void AnimTrackC::evaluate_file(FileHandleC** handle, int32_t* fileTime, int32_t time) const
{
    *handle = nullptr;
    *fileTime = 0;
    // A file key stays in effect until the next key, with no blending. Outside the keys `locate`
    // picks an end key or wraps the time just as for numeric tracks.
    const int32_t n = key_count();
    if (n == 0)
        return;
    int32_t t = time;
    int32_t at = n == 1 ? 0 : locate(time, &t);
    if (at < 0) {
        int32_t i = 1;
        while (i < n && m_rKeys[size_t(i)]->time() <= t)
            ++i;
        at = i - 1;
    }
    const FileRefKeyC* key = as_file_key(m_rKeys[size_t(at)]);
    if (!key)
        return;
    *handle = key->file();
    // The offset is added before scaling, so it counts in track time. A key at 100 with offset 20
    // and scale 2 gives (150 - 100 + 20) * 2 = 140 at time 150. Before the first key the result
    // can be negative.
    const int64_t local = int64_t(t) - key->time() + key->time_offset();
    *fileTime = truncate_to_int(float(local) * key->time_scale());
}

// Unlike `locate` this never wraps: times outside the keys give the first or last key, whatever
// the track's behaviours are. `add_key` uses it to find the key to inherit from.
AnimKeyC* AnimTrackC::key_in_effect(int32_t time) const
{
    const int32_t n = key_count();
    if (n == 0)
        return nullptr;
    if (time <= m_rKeys.front()->time())
        return m_rKeys.front();
    if (time >= m_rKeys.back()->time())
        return m_rKeys.back();
    int32_t i = 1;
    while (i < n && m_rKeys[size_t(i)]->time() <= time)
        ++i;
    return m_rKeys[size_t(i - 1)];
}

void AnimTrackC::get_file(FileHandleC** handle, int32_t* fileTime, int32_t time)
{
    evaluate_file(handle, fileTime, time);
}

void AnimTrackC::get_color(ColorC* out, int32_t time)
{
    // `evaluate` fills only the track's own channels, so the zeros remain for the rest: a
    // three-channel track yields 0 in the fourth field. The getters below use the same zeroed
    // buffer.
    float v[TRACK_MAX_CHANNELS] = {};
    evaluate(v, time);
    *out = ColorC{v[0], v[1], v[2], v[3]};
}

void AnimTrackC::get_vector3(float* out3, int32_t time)
{
    float v[TRACK_MAX_CHANNELS] = {};
    evaluate(v, time);
    std::copy_n(v, 3, out3);
}

void AnimTrackC::get_vector2(Vec2C* out, int32_t time)
{
    float v[TRACK_MAX_CHANNELS] = {};
    evaluate(v, time);
    *out = Vec2C(v[0], v[1]);
}

void AnimTrackC::get_float(float* out, int32_t time)
{
    float v[TRACK_MAX_CHANNELS] = {};
    evaluate(v, time);
    *out = v[0];
}

void AnimTrackC::get_int(int32_t* out, int32_t time)
{
    float v[TRACK_MAX_CHANNELS] = {};
    evaluate(v, time);
    *out = truncate_to_int(v[0]);
}

// Writes directly to the caller's buffer, which needs room for `get_channel_count()` floats.
void AnimTrackC::get_values(float* out, int32_t time) { evaluate(out, time); }

// ---------------------------------------------------------------- tangents

void AnimTrackC::start_rule(ValueKeyC* a, ValueKeyC* b) const
{
    // Sets the slope leaving `a` from the value difference and the slope arriving at `b`, so `b`'s
    // in-tangent must be current. With tension 0, values 0 and 10 and an in-tangent of 10, it
    // gives 0.5 * (30 - 10) = 10. Tension 1 gives 0.
    const float f = (1.0f - a->tension()) / 2.0f;
    for (int32_t c = 0; c < m_iChannels; ++c)
        a->out_tangents()[c] = f * (3.0f * (b->values()[c] - a->values()[c]) - b->in_tangents()[c]);
}

void AnimTrackC::end_rule(ValueKeyC* a, ValueKeyC* b) const
{
    // The mirror of `start_rule`: it reads `a`'s out-tangent and sets the slope arriving at `b`.
    const float f = (1.0f - b->tension()) / 2.0f;
    for (int32_t c = 0; c < m_iChannels; ++c)
        b->in_tangents()[c] = f * (3.0f * (b->values()[c] - a->values()[c]) - a->out_tangents()[c]);
}

void AnimTrackC::smooth_rule(ValueKeyC* p, ValueKeyC* c, ValueKeyC* q) const
{
    // Neighbours across the wrap are moved by one span so that the key
    // before the first (or after the last) lies on the right side.
    const int64_t span = int64_t(m_rKeys.back()->time()) - m_rKeys.front()->time();
    int64_t tp = p->time();
    const int64_t tc = c->time();
    int64_t tq = q->time();
    if (tq <= tp)
        tq += span;
    if (tp >= tc)
        tp -= span;
    const float half = 0.5f * float(tq - tp);
    // All three times coincide, so no slope can be formed; zero tangents avoid dividing by zero.
    if (half == 0.0f) {
        std::fill_n(c->in_tangents(), m_iChannels, 0.0f);
        std::fill_n(c->out_tangents(), m_iChannels, 0.0f);
        return;
    }
    // Correction for uneven spacing; `a` and `bt` add up to 2. For times 0, 10 and 40, half is 20,
    // `a` is 0.5 and `bt` is 1.5, so the shorter side gets the smaller tangent. Even spacing gives
    // 1 and 1.
    const float a = float(tc - tp) / half;
    const float bt = float(tq - tc) / half;
    const float C = c->continuity();
    const float B = c->bias();
    // The size of the continuity fades the correction out: at C = 1 or -1 both `a2` and `bt2`
    // become 1, whatever the spacing.
    const float f = C < 0.0f ? -C : C;
    const float a2 = f + a - f * a;
    const float bt2 = f + bt - f * bt;
    const float t = (1.0f - c->tension()) / 2.0f;
    const float k1 = t * (1.0f - C) * (1.0f + B) * a2;
    const float k2 = t * (1.0f + C) * (1.0f - B) * a2;
    const float k3 = t * (1.0f + C) * (1.0f + B) * bt2;
    const float k4 = t * (1.0f - C) * (1.0f - B) * bt2;
    // With tension, continuity and bias at 0 and even spacing all four factors are 0.5, so both
    // tangents are the mean of the two differences: 4 and 6 give 5.
    for (int32_t ch = 0; ch < m_iChannels; ++ch) {
        const float d1 = c->values()[ch] - p->values()[ch];
        const float d2 = q->values()[ch] - c->values()[ch];
        c->in_tangents()[ch] = k1 * d1 + k2 * d2;
        c->out_tangents()[ch] = k3 * d1 + k4 * d2;
    }
}

void AnimTrackC::update_tangents()
{
    const int32_t n = key_count();
    // File keys have no tangents, and a single key has no segment to shape.
    if (m_iKeyType == TK_FILE || n < 2)
        return;
    for (int32_t i = 0; i < n; ++i) {
        if (!value_key(i))
            return; // keys of another kind are never written to
    }
    // Editing is opened on the keys before the first tangent is written, and after the checks, so
    // a track that is turned away opens none.
    if (m_pUndo) {
        for (AnimKeyC* key : m_rKeys)
            key->set_undo(key->begin_editing(m_pUndo));
    }
    auto k = [this](int32_t i) { return static_cast<ValueKeyC*>(m_rKeys[size_t(i)]); };
    auto smooth = [this](int32_t i) { return (m_rKeys[size_t(i)]->flags() & KF_SMOOTH) != 0; };

    // With just two smooth keys each end rule would depend on the tangent set by the other, so
    // both are set from the difference alone. A difference of 8 with tension 0.25 gives 6.
    if (n == 2 && smooth(0) && smooth(1)) {
        for (int32_t c = 0; c < m_iChannels; ++c) {
            const float d = k(1)->values()[c] - k(0)->values()[c];
            k(0)->out_tangents()[c] = (1.0f - k(0)->tension()) * d;
            k(1)->in_tangents()[c] = (1.0f - k(1)->tension()) * d;
        }
        return;
    }
    // Inner smooth keys come first because they need only values and times. The passes below read
    // the tangents set here, so their order matters.
    for (int32_t c = 1; c <= n - 2; ++c) {
        if (smooth(c))
            smooth_rule(k(c - 1), k(c), k(c + 1));
    }
    for (int32_t i = 0; i <= n - 2; ++i) {
        if (!smooth(i) && smooth(i + 1))
            start_rule(k(i), k(i + 1));
    }
    if (smooth(0)) {
        if (m_iStartBehaviour == OOR_LOOP)
            smooth_rule(k(n - 2), k(0), k(1));
        else
            start_rule(k(0), k(1));
    }
    // Comes after key 0 has been handled, since `end_rule` reads the left key's out-tangent, and
    // that key may be the first.
    for (int32_t i = 1; i <= n - 1; ++i) {
        if (!smooth(i) && smooth(i - 1))
            end_rule(k(i - 1), k(i));
    }
    if (smooth(n - 1)) {
        if (m_iEndBehaviour == OOR_LOOP)
            smooth_rule(k(n - 2), k(n - 1), k(1));
        else
            end_rule(k(n - 2), k(n - 1));
    }
}

// ---------------------------------------------------------------- stored form

int32_t AnimTrackC::save(ChunkWriterC* writer)
{
    // The header goes out before the keys because `load_piece` sizes each value key from the
    // channel count it has read. Its four bytes must stay in the order `load_piece` hands them to
    // `set_stored_header`.
    int32_t status = writer->start_chunk(TRACK_CHUNK_HEADER, TRACK_CHUNK_VERSION);
    for (int32_t v : {m_iChannels, m_iKeyType, m_iStartBehaviour, m_iEndBehaviour}) {
        if (status == CHUNK_OK)
            status = write_u8(writer, uint8_t(v));
    }
    if (status == CHUNK_OK)
        status = writer->complete_chunk();
    for (AnimKeyC* key : m_rKeys) {
        if (status != CHUNK_OK)
            break;
        // The chunk id follows what the key is, not its flags: a loaded value
        // key may carry KF_FILE (or a file key lack it), and its record must
        // load back as the same kind of key.
        const uint32_t id = as_file_key(key) ? TRACK_CHUNK_FILE_KEY : TRACK_CHUNK_VALUE_KEY;
        status = writer->start_chunk(id, TRACK_CHUNK_VERSION);
        if (status == CHUNK_OK)
            status = key->save(writer);
        if (status == CHUNK_OK)
            status = writer->complete_chunk();
    }
    return status;
}

// Demands equal channel counts, where `value_key` accepts larger ones. For a file track only the
// kind of each key matters. Stops at the first mismatch and leaves the keys untouched.
bool AnimTrackC::check_keys(std::string* error) const
{
    // The header may follow keys; only the finished list can be judged.
    for (AnimKeyC* key : m_rKeys) {
        if (m_iKeyType == TK_FILE) {
            if (!as_file_key(key)) {
                set_error(error, "Load Track: value key in a file track.");
                return false;
            }
            continue;
        }
        const ValueKeyC* valueKey = as_value_key(key);
        if (!valueKey) {
            set_error(error, "Load Track: file key in a numeric track.");
            return false;
        }
        if (valueKey->channels() != m_iChannels) {
            set_error(error, "Load Track: key has %d channels, track has %d.", valueKey->channels(), m_iChannels);
            return false;
        }
    }
    return true;
}

int32_t AnimTrackC::load(ChunkReaderC* reader)
{
    // Sorting, checking and tangents are deferred through the scope, as the stored data may come
    // in more than one piece. If reading failed, that status is returned rather than the deferred
    // one.
    return zx::load_in_scope(reader, [&] {
        const int32_t status = load_piece(reader);
        // Also after a failure: the keys read so far are made safe to release.
        const int32_t deferred = zx::LoadScopeC::defer(this, &AnimTrackC::finish_load, reader);
        return chunk_ok(status) ? deferred : status;
    });
}

// Static so it can serve as the scope's callback; `object` is the track that `load` passed to
// `defer`. With `report` false the status is still returned, but no message is added.
int32_t AnimTrackC::finish_load(void* object, ChunkReaderC* reader, bool report)
{
    std::string error;
    const int32_t status = static_cast<AnimTrackC*>(object)->finish_stored_keys(&error);
    if (status != CHUNK_OK && report)
        reader->add_error_message(error.c_str());
    return status;
}

int32_t AnimTrackC::finish_stored_keys(std::string* error)
{
    // The check comes first because the tangent rules need keys of matching kind and size.
    // Tangents come last because they depend on each key's neighbours in time.
    if (!check_keys(error))
        return CHUNK_ERR_FORMAT;
    sort_keys();
    update_tangents();
    return CHUNK_OK;
}

// Assigns nothing until both tests pass, so a refused header leaves the track as it was.
int32_t AnimTrackC::set_stored_header(int32_t channels, int32_t keyType, int32_t start, int32_t end,
                                      std::string* error)
{
    // Guards the fixed buffers of TRACK_MAX_CHANNELS floats that the getters and `add_key` pass to
    // `evaluate`.
    if (channels > TRACK_MAX_CHANNELS) {
        set_error(error, "Load Track: header has %d channels, at most %d are allowed.", channels,
                  TRACK_MAX_CHANNELS);
        return CHUNK_ERR_FORMAT;
    }
    // A numeric type fixes its channel count, so TK_COLOR with 3 channels is refused. Types
    // outside this range may carry any count up to the maximum.
    if (keyType >= TK_INTEGER && keyType <= TK_COLOR && channels != channels_for_type(keyType)) {
        set_error(error, "Load Track: key type %d has %d channels, header has %d.", keyType,
                  channels_for_type(keyType), channels);
        return CHUNK_ERR_FORMAT;
    }
    m_iChannels = channels;
    m_iKeyType = keyType;
    m_iStartBehaviour = start;
    m_iEndBehaviour = end;
    return CHUNK_OK;
}

// Reads chunks until CHUNK_END. A chunk with another id or version matches no branch and is simply
// left through `exit_chunk`.
int32_t AnimTrackC::load_piece(ChunkReaderC* reader)
{
    for (;;) {
        int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            break;
        if (status != CHUNK_OK)
            return status;
        const uint32_t id = reader->get_chunk_id();
        const uint32_t version = reader->get_chunk_version();
        if (version == TRACK_CHUNK_VERSION && id == TRACK_CHUNK_HEADER) {
            // Collected first and applied only when all four bytes were read, so a cut-off header
            // does not change the track.
            uint8_t header[4] = {0, 0, 0, 0};
            for (uint8_t& field : header) {
                if (chunk_ok(status))
                    status = read_u8(reader, &field);
            }
            if (!chunk_ok(status))
                return status;
            std::string error;
            status = set_stored_header(header[0], header[1], header[2], header[3], &error);
            if (status != CHUNK_OK) {
                reader->add_error_message(error.c_str());
                return status;
            }
        } else if (version == TRACK_CHUNK_VERSION && (id == TRACK_CHUNK_VALUE_KEY || id == TRACK_CHUNK_FILE_KEY)) {
            AnimKeyC* key = id == TRACK_CHUNK_VALUE_KEY ? static_cast<AnimKeyC*>(new ValueKeyC(m_iChannels))
                                                  : static_cast<AnimKeyC*>(new FileRefKeyC());
            status = key->load(reader);
            if (!chunk_ok(status)) {
                // The key is not in the list yet, so nobody else would release it.
                key->release();
                return status;
            }
            append_stored_key(key);
        }
        // Leaves the chunk even when the key did not read all of it; the key loaders count on this
        // when they return early for a version they do not read.
        status = reader->exit_chunk();
        if (!chunk_ok(status))
            return status;
    }
    return CHUNK_OK;
}
