// The parameter base: common fields, the flag and name slots, the stored
// header chunk shared by every type and the animated write path. See
// param_base.h for ownership and the clamping rules.
#include "animation/param_base.h"

#include "animation/param_support.h"
#include "document/param_group.h"

using namespace zx::param_support;

ParamC::ParamC() = default;

// Every parameter starts with PF_DEFAULT, so an animatable one begins at 0x0280 and any other at
// 0x0080. A null name is stored as an empty string, since std::string can't be built from null.
ParamC::ParamC(ParamGroupC* parent, const char* name, int32_t id, int32_t style, bool animatable)
    : m_iId(id), m_iStyle(style), m_ui32Flags(PF_DEFAULT | (animatable ? PF_ANIMATABLE : 0u)),
      m_sName(name ? name : ""), m_pParent(parent)
{
}

ParamC::ParamC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

ParamC::~ParamC()
{
    // After share_track an undo copy points at the live parameter's track; releasing it here would
    // take the track away from its owner.
    if (!is_undo_copy())
        release_block(m_pTrack);
}

void ParamC::set_flags(uint32_t flags) { m_ui32Flags = flags; }
void ParamC::add_flags(uint32_t flags) { m_ui32Flags |= flags; }
void ParamC::del_flags(uint32_t flags) { m_ui32Flags &= ~flags; }
void ParamC::toggle_flags(uint32_t flags) { m_ui32Flags ^= flags; }
uint32_t ParamC::get_flags() { return m_ui32Flags; }
// Values below 1 are raised to 1, so 0 and -5 both store 1. Loading and copying assign the field
// directly and skip this limit.
void ParamC::set_extra(int32_t extra) { m_iExtra = extra < 1 ? 1 : extra; }
int32_t ParamC::get_extra() { return m_iExtra; }
void ParamC::set_name(const char* name) { m_sName = name ? name : ""; }
const char* ParamC::get_name() { return m_sName.c_str(); }
void ParamC::set_track(AnimTrackC* track) { m_pTrack = track; }
AnimTrackC* ParamC::get_track() { return m_pTrack; }
void ParamC::set_id(int32_t id) { m_iId = id; }
int32_t ParamC::get_id() { return m_iId; }
void ParamC::set_style(int32_t style) { m_iStyle = style; }
int32_t ParamC::get_style() { return m_iStyle; }
void ParamC::set_parent(ParamGroupC* parent) { m_pParent = parent; }
ParamGroupC* ParamC::get_parent() { return m_pParent; }

bool ParamC::is_animated() const
{
    return (m_ui32Flags & PF_ANIMATED) && m_pTrack && m_pTrack->key_count() > 0;
}

void ParamC::copy_common(const ParamC& other)
{
    m_iId = other.m_iId;
    m_iStyle = other.m_iStyle;
    m_ui32Flags = other.m_ui32Flags;
    m_iExtra = other.m_iExtra;
    m_pParent = other.m_pParent;
    m_sName = other.m_sName;
}

uint32_t ParamC::notify(int32_t time) { return m_pParent ? m_pParent->update_notify(m_iId, time) : 0; }

void ParamC::copy_track(const ParamC& other)
{
    if (!other.m_pTrack)
        return;
    if (m_pTrack) {
        m_pTrack->copy(other.m_pTrack);
    } else if (!is_undo_copy()) {
        // A new track is made only for an object that will release it; the destructor skips undo
        // copies, so one created there would leak.
        m_pTrack = other.m_pTrack->create();
        m_pTrack->copy(other.m_pTrack);
    }
}

void ParamC::share_track(const ParamC& other) { m_pTrack = other.m_pTrack; }

int32_t ParamC::save_header(ChunkWriterC* writer, bool withTrack)
{
    // The track is saved inside the header chunk, after the flags and extra value, and load_header
    // reads in the same order.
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
    // Reading into locals keeps the old flags and extra value when either read fails.
    uint32_t flags = 0;
    int32_t extra = 0;
    int32_t status = read_u32(reader, &flags);
    if (chunk_ok(status))
        status = read_i32(reader, &extra);
    if (!chunk_ok(status))
        return status;
    set_stored_header(flags, extra);
    // The track must already exist to receive its keys; none is created here.
    if (withTrack && m_pTrack)
        status = m_pTrack->load(reader);
    return status;
}

void ParamC::write_key(int32_t time, const float* values)
{
    // The track must not be null, because edit_key uses it at once. Tangents are updated after the
    // change, while the recorder is still attached to the track.
    edit_key(m_pTrack, get_undo(), time, true, [&](AnimKeyC* key) {
        ValueKeyC* valueKey = as_value_key(key);
        // The test allows any channel count up to the limit, not just this parameter's own, so
        // callers must pass TRACK_MAX_CHANNELS floats.
        if (valueKey && valueKey->channels() <= TRACK_MAX_CHANNELS)
            valueKey->set_value(values);
    });
}
