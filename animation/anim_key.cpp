// Keys: copy / restore, the flag operations and the stored records (the base
// record of active spans, value keys, file keys). See anim_key.h.
#include "animation/anim_key.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/file_handle.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

using namespace zx::fields;

namespace {

// The stored form holds the channel count in one byte.
constexpr int32_t MAX_KEY_CHANNELS = 255;

} // namespace

// ---------------------------------------------------------------- AnimKeyC

AnimKeyC* AnimKeyC::create() { return new AnimKeyC(); }

// Passes `liveObject` to the base so the new block is tied to the key it stands for; time and
// flags start at 0 until `copy` or `restore` fills them.
EditableBlockC* AnimKeyC::create_for_undo(EditableBlockC* liveObject) { return new AnimKeyC(liveObject); }

// The kind tag is left out on purpose: it belongs to the object's class, so copying it could make
// `as_value_key` cast to the wrong type.
void AnimKeyC::copy_base(const AnimKeyC& other)
{
    m_iTime = other.m_iTime;
    m_iFlags = other.m_iFlags;
}

// A null or unrelated block fails the cast and leaves this key unchanged. A derived key passes,
// but only its time and flags are taken.
void AnimKeyC::copy(EditableBlockC* other)
{
    if (auto* key = dynamic_cast<AnimKeyC*>(other))
        copy_base(*key);
}

void AnimKeyC::restore(EditableBlockC* other) { copy(other); }

// Writes version, time, flags in that order, which `load` must mirror. Each write runs only while
// the status is CHUNK_OK, so the first failure is what the caller gets.
int32_t AnimKeyC::save(ChunkWriterC* writer)
{
    int32_t status = write_u8(writer, KEY_RECORD_VERSION);
    if (status == CHUNK_OK)
        status = write_i32(writer, m_iTime);
    // Clears KF_TRANSIENT and narrows to one byte: flags 0x05 are stored as 0x04, and bits above
    // 0xFF are dropped.
    if (status == CHUNK_OK)
        status = write_u8(writer, uint8_t(m_iFlags & 0xFE));
    return status;
}

// Reads into locals and assigns them together at the end, so a record that breaks off leaves the
// key's time and flags as they were.
int32_t AnimKeyC::load(ChunkReaderC* reader)
{
    uint8_t version = 0;
    int32_t status = read_u8(reader, &version);
    if (!chunk_ok(status))
        return status;
    if (version == 1) {
        // Version 1 carried n words that no longer mean anything.
        uint8_t count = 0;
        // The words must be consumed to reach the time and flags behind them, which have the same
        // layout as in version 2. A count of 3 skips three 32-bit values; a count of 0 skips none.
        status = read_u8(reader, &count);
        for (int32_t i = 0; i < count && chunk_ok(status); ++i) {
            uint32_t skipped = 0;
            status = read_u32(reader, &skipped);
        }
        if (!chunk_ok(status))
            return status;
    } else if (version != 2) {
        return CHUNK_OK; // a record this key does not read: defaults stay
    }
    int32_t time = 0;
    uint8_t flags = 0;
    status = read_i32(reader, &time);
    if (chunk_ok(status))
        status = read_u8(reader, &flags);
    if (!chunk_ok(status))
        return status;
    m_iTime = time;
    m_iFlags = flags;
    return CHUNK_OK;
}

int32_t AnimKeyC::get_time() { return m_iTime; }
// Does not reorder the owning track. After moving a key, call `sort_keys` on the track, because
// its evaluation relies on ascending times.
void AnimKeyC::set_time(int32_t time) { m_iTime = time; }
// Replaces the whole set, while the three calls below change single bits. A new flag affects how
// the track interpolates at once, but the tangents keep their old numbers until the track's
// `update_tangents` runs.
void AnimKeyC::set_flags(int32_t flags) { m_iFlags = flags; }
void AnimKeyC::add_flags(int32_t flags) { m_iFlags |= flags; }
void AnimKeyC::del_flags(int32_t flags) { m_iFlags &= ~flags; }
void AnimKeyC::toggle_flags(int32_t flags) { m_iFlags ^= flags; }
int32_t AnimKeyC::get_flags() { return m_iFlags; }

// ---------------------------------------------------------------- ValueKeyC

ValueKeyC::ValueKeyC(int32_t channels) : AnimKeyC(KEY_KIND_VALUE, nullptr)
{
    // A fresh value key is linear; `AnimTrackC::add_key` replaces this with KF_SMOOTH or KF_HOLD.
    m_iFlags = KF_LINEAR;
    allocate(channels);
}

ValueKeyC::ValueKeyC(EditableBlockC* liveObject, int32_t channels) : AnimKeyC(KEY_KIND_VALUE, liveObject)
{
    m_iFlags = KF_LINEAR;
    allocate(channels);
}

ValueKeyC::~ValueKeyC() { delete[] m_pValues; }

// One block holds three runs of `channels` floats. With 3 channels it has 9 floats: values at 0 to
// 2, in-tangents at 3 to 5, out-tangents at 6 to 8. Old contents are lost, and 0 channels leaves a
// null pointer.
void ValueKeyC::allocate(int32_t channels)
{
    // Keeps the count within the single byte that `save` writes for it; a negative count becomes
    // 0.
    channels = std::clamp(channels, 0, MAX_KEY_CHANNELS);
    delete[] m_pValues;
    m_pValues = channels > 0 ? new float[3 * channels]() : nullptr;
    m_iChannels = channels;
}

ValueKeyC* ValueKeyC::create() { return new ValueKeyC(0); }

// Starts with no channels, since `copy` sizes the array from its source anyway.
EditableBlockC* ValueKeyC::create_for_undo(EditableBlockC* liveObject) { return new ValueKeyC(liveObject, 0); }

void ValueKeyC::copy(EditableBlockC* other)
{
    ValueKeyC* key = as_value_key(dynamic_cast<AnimKeyC*>(other));
    // The self test is needed because `allocate` would free the very array that is about to be
    // copied. A key of another kind is ignored as a whole, time and flags included.
    if (!key || key == this)
        return;
    copy_base(*key);
    allocate(key->m_iChannels);
    // With no channels both pointers are null, and `memcpy` must not be given null pointers even
    // for zero bytes.
    if (m_iChannels > 0)
        std::memcpy(m_pValues, key->m_pValues, sizeof(float) * 3 * size_t(m_iChannels));
    m_fEaseIn = key->m_fEaseIn;
    m_fEaseOut = key->m_fEaseOut;
    m_fTension = key->m_fTension;
    m_fContinuity = key->m_fContinuity;
    m_fBias = key->m_fBias;
}

void ValueKeyC::restore(EditableBlockC* other) { copy(other); }

int32_t ValueKeyC::save(ChunkWriterC* writer)
{
    int32_t status = write_u8(writer, KEY_RECORD_VERSION);
    if (status == CHUNK_OK)
        status = write_u8(writer, uint8_t(m_iChannels));
    // Stores only the first third of the array. The tangents are left out, and the track computes
    // them for its smooth segments after loading.
    for (int32_t c = 0; c < m_iChannels && status == CHUNK_OK; ++c)
        status = write_f32(writer, m_pValues[c]);
    if (status == CHUNK_OK)
        status = write_i32(writer, m_iTime);
    if (status == CHUNK_OK)
        status = write_u8(writer, uint8_t(m_iFlags & 0xFE));
    // `load` lists the same five fields in the same order; change both together.
    for (float f : {m_fEaseIn, m_fEaseOut, m_fTension, m_fContinuity, m_fBias}) {
        if (status == CHUNK_OK)
            status = write_f32(writer, f);
    }
    return status;
}

// Values go straight into the key's members, so a failed load can leave it partly filled.
// `AnimTrackC::load_piece` releases such a key instead of adding it to the list.
int32_t ValueKeyC::load(ChunkReaderC* reader)
{
    uint8_t version = 0;
    int32_t status = read_u8(reader, &version);
    if (!chunk_ok(status))
        return status;
    if (version > KEY_RECORD_VERSION)
        return CHUNK_OK; // newer record: the key keeps its defaults, the track skips the rest
    uint8_t channels = 0;
    status = read_u8(reader, &channels);
    if (!chunk_ok(status))
        return status;
    // The key was sized from the track's current count, so a track header has to be read before
    // its value keys for this test to pass.
    if (channels != m_iChannels) {
        char text[96];
        std::snprintf(text, sizeof text, "Load Track: key has %d channels, track has %d.", int(channels),
                      int(m_iChannels));
        reader->add_error_message(text);
        return CHUNK_ERR_FORMAT;
    }
    for (int32_t c = 0; c < m_iChannels && chunk_ok(status); ++c)
        status = read_f32(reader, &m_pValues[c]);
    uint8_t flags = 0;
    if (chunk_ok(status))
        status = read_i32(reader, &m_iTime);
    if (chunk_ok(status))
        status = read_u8(reader, &flags);
    m_iFlags = flags;
    for (float* f : {&m_fEaseIn, &m_fEaseOut, &m_fTension, &m_fContinuity, &m_fBias}) {
        if (chunk_ok(status))
            status = read_f32(reader, f);
    }
    // Every status that `chunk_ok` accepts is returned as plain CHUNK_OK.
    return chunk_ok(status) ? CHUNK_OK : status;
}

float ValueKeyC::get_ease_in() { return m_fEaseIn; }
float ValueKeyC::get_ease_out() { return m_fEaseOut; }
float ValueKeyC::get_tension() { return m_fTension; }
float ValueKeyC::get_continuity() { return m_fContinuity; }
float ValueKeyC::get_bias() { return m_fBias; }
void ValueKeyC::set_ease_in(float v) { m_fEaseIn = v; }
void ValueKeyC::set_ease_out(float v) { m_fEaseOut = v; }
void ValueKeyC::set_tension(float v) { m_fTension = v; }
void ValueKeyC::set_continuity(float v) { m_fContinuity = v; }
void ValueKeyC::set_bias(float v) { m_fBias = v; }

// The caller's buffer needs room for `channels()` floats, here and in the five calls below. With 0
// channels nothing is copied.
void ValueKeyC::get_value(float* out) { std::copy_n(values(), m_iChannels, out); }
void ValueKeyC::set_value(const float* in) { std::copy_n(in, m_iChannels, values()); }
void ValueKeyC::get_in_tangent(float* out) { std::copy_n(in_tangents(), m_iChannels, out); }
// On a smooth key a tangent set by hand lasts only until the track's next `update_tangents`
// overwrites it.
void ValueKeyC::set_in_tangent(const float* in) { std::copy_n(in, m_iChannels, in_tangents()); }
void ValueKeyC::get_out_tangent(float* out) { std::copy_n(out_tangents(), m_iChannels, out); }
void ValueKeyC::set_out_tangent(const float* in) { std::copy_n(in, m_iChannels, out_tangents()); }

// ---------------------------------------------------------------- FileRefKeyC

FileRefKeyC::FileRefKeyC() : AnimKeyC(KEY_KIND_FILE, nullptr) { m_iFlags = KF_FILE; }

FileRefKeyC::FileRefKeyC(EditableBlockC* liveObject) : AnimKeyC(KEY_KIND_FILE, liveObject) { m_iFlags = KF_FILE; }

FileRefKeyC* FileRefKeyC::create() { return new FileRefKeyC(); }

EditableBlockC* FileRefKeyC::create_for_undo(EditableBlockC* liveObject) { return new FileRefKeyC(liveObject); }

// Needs no self test, unlike the value key: nothing is freed, and the handle is copied as a bare
// pointer, so both keys refer to the same file object.
void FileRefKeyC::copy(EditableBlockC* other)
{
    FileRefKeyC* key = as_file_key(dynamic_cast<AnimKeyC*>(other));
    if (!key)
        return;
    copy_base(*key);
    m_pHandle = key->m_pHandle;
    m_iTimeOffset = key->m_iTimeOffset;
    m_fTimeScale = key->m_fTimeScale;
}

void FileRefKeyC::restore(EditableBlockC* other) { copy(other); }

int32_t FileRefKeyC::save(ChunkWriterC* writer)
{
    int32_t status = write_u8(writer, KEY_RECORD_VERSION);
    if (status == CHUNK_OK)
        status = write_i32(writer, m_iTime);
    if (status == CHUNK_OK)
        status = write_u8(writer, uint8_t(m_iFlags & 0xFE));
    if (status == CHUNK_OK)
        status = write_i32(writer, m_iTimeOffset);
    if (status == CHUNK_OK)
        status = write_f32(writer, m_fTimeScale);
    // The file is stored by id, with -1 standing for no file; `load` tests for the same -1.
    if (status == CHUNK_OK)
        status = write_i32(writer, m_pHandle ? m_pHandle->get_id() : -1);
    return status;
}

int32_t FileRefKeyC::load(ChunkReaderC* reader)
{
    uint8_t version = 0;
    int32_t status = read_u8(reader, &version);
    if (!chunk_ok(status))
        return status;
    if (version != KEY_RECORD_VERSION)
        return CHUNK_OK; // only the current record is read; others leave the defaults
    // As in the base key, everything is read into locals first, so a truncated record changes
    // nothing and registers no file patch.
    int32_t time = 0, offset = 0, id = -1;
    uint8_t flags = 0;
    float scale = 1.0f;
    status = read_i32(reader, &time);
    if (chunk_ok(status))
        status = read_u8(reader, &flags);
    if (chunk_ok(status))
        status = read_i32(reader, &offset);
    if (chunk_ok(status))
        status = read_f32(reader, &scale);
    if (chunk_ok(status))
        status = read_i32(reader, &id);
    if (!chunk_ok(status))
        return status;
    m_iTime = time;
    m_iFlags = flags;
    m_iTimeOffset = offset;
    m_fTimeScale = scale;
    // Cleared first so that the key holds no old handle while the patch is pending. The patch
    // keeps the address of this member, so the key must stay where it is; sorting a track is fine
    // because it moves pointers, not keys.
    m_pHandle = nullptr;
    if (id != -1)
        reader->add_file_patch(&m_pHandle, uint32_t(id)); // filled in once the file list exists
    return CHUNK_OK;
}

void FileRefKeyC::set_file(FileHandleC* handle) { m_pHandle = handle; }
FileHandleC* FileRefKeyC::get_file() { return m_pHandle; }
void FileRefKeyC::set_time_scale(float scale) { m_fTimeScale = scale; }
float FileRefKeyC::get_time_scale() { return m_fTimeScale; }
void FileRefKeyC::set_time_offset(int32_t offset) { m_iTimeOffset = offset; }
int32_t FileRefKeyC::get_time_offset() { return m_iTimeOffset; }
