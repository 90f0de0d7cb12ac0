// File parameters: a file reference with time offset and scale, file keys,
// and the stored chunks that refer to files by index. See file_param.h.
#include "animation/file_param.h"

#include <cstring>

#include "animation/param_support.h"
#include "document/file_handle.h"
#include "document/importable.h"

using namespace zx::param_support;

// Resolves a time to a file and a time inside that file, either from one plain reference or from
// file keys. With the animated flag on, the setters write to a key at the given time, and they end
// in notify either way; the getters pick keys or plain fields through is_animated. Saving and
// loading mirror each other over header, track, handle and time chunks, and a loaded handle stays
// null until the reader patches it. Files are held by plain pointer, and add_file_references
// counts the ones in use.
FileParamC::FileParamC()
{
    m_ui32Flags |= PF_FILE;
    m_pTrack = new AnimTrackC(TK_FILE);
}

FileParamC::FileParamC(ParamGroupC* parent, const char* name, const FamilyIdentC& superClassFilter,
                       const ClassIdentC& classFilter, int32_t id, int32_t style, bool animatable)
    : ParamC(parent, name, id, style, animatable), m_rSuperClassFilter(superClassFilter), m_rClassFilter(classFilter)
{
    m_ui32Flags |= PF_FILE;
    m_pTrack = new AnimTrackC(TK_FILE);
}

// Makes no track here: restore copies only the plain fields and never asks the other object for
// keys.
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
    // Offset 0 with scale 1 gives false; offset 0 with scale 0.5, or offset -10 with scale 1,
    // gives true.
    return m_iTimeOffset != 0 || scale != one;
}

void FileParamC::copy_fields(const FileParamC& from)
{
    copy_common(from);
    // Both objects then point at the same file; no reference is added at this point.
    m_pHandle = from.m_pHandle;
    m_rSuperClassFilter = from.m_rSuperClassFilter;
    m_rClassFilter = from.m_rClassFilter;
    m_iTimeOffset = from.m_iTimeOffset;
    m_fTimeScale = from.m_fTimeScale;
}

int32_t FileParamC::save(ChunkWriterC* writer)
{
    // False keeps the track out of the header chunk, because file keys have a chunk of their own
    // below. The load side must pass false as well.
    int32_t status = save_header(writer, false);
    if (status == CHUNK_OK && m_pTrack && m_pTrack->key_count() > 0)
        status = write_chunk(writer, PARAM_CHUNK_FILE_TRACK, [&] { return m_pTrack->save(writer); });
    if (status == CHUNK_OK && m_pHandle) {
        // The filters travel in the same chunk as the file id, so they are stored only together
        // with a file. The order is id, super class, then the two class words, and load reads them
        // back in that order.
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
            int32_t handleId = -1;
            uint32_t superClass = 0, classA = 0, classB = 0;
            int32_t status = read_i32(reader, &handleId);
            if (chunk_ok(status))
                status = read_u32(reader, &superClass);
            if (chunk_ok(status))
                status = read_u32(reader, &classA);
            if (chunk_ok(status))
                status = read_u32(reader, &classB);
            // A partial read returns before anything is assigned, so the previous file and filters
            // stay together.
            if (!chunk_ok(status))
                return status;
            // This clears the handle, so it has to come before the patch is registered. The reader
            // receives the address of m_pHandle, which means the parameter must stay alive and in
            // place until the patches are applied. An id of -1 registers none and leaves the
            // handle null.
            set_stored_file(nullptr, FamilyIdentC(superClass), ClassIdentC(classA, classB));
            if (handleId != -1)
                reader->add_file_patch(&m_pHandle, uint32_t(handleId)); // filled in once the file list exists
            return status;
        }
        if (id == PARAM_CHUNK_FILE_TIME) {
            int32_t offset = 0;
            float scale = 0.0f;
            int32_t status = read_i32(reader, &offset);
            if (chunk_ok(status))
                status = read_f32(reader, &scale);
            // Offset and scale change together or not at all.
            if (chunk_ok(status))
                set_stored_time(offset, scale);
            return status;
        }
        // Without a track the chunk is accepted unread instead of failing the load.
        if (id == PARAM_CHUNK_FILE_TRACK)
            return m_pTrack ? m_pTrack->load(reader) : CHUNK_OK;
        return CHUNK_OK;
    });
}

void FileParamC::set_increment(float) {}
float FileParamC::get_increment() { return 1.0f; }
bool FileParamC::get_range(float*, float*) { return false; }

int32_t FileParamC::set_file(int32_t time, FileHandleC* handle)
{
    // A file that has no importable or does not fit the filters becomes null, and the set still
    // goes ahead: it clears the file in the key and in the plain field. A null filter lets through
    // any class or family.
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
    // Unlike the offset and scale setters, this updates the plain field even when a key was
    // written.
    m_pHandle = accepted;
    return int32_t(notify(time));
}

void FileParamC::get_file(int32_t time, FileHandleC** handle, int32_t* fileTime)
{
    // Keys carry their own offset and scale, so the track's answer is final. Otherwise the offset
    // is added before scaling: time 30, offset 10 and scale 0.5 give (30 + 10) * 0.5 = 20. The sum
    // is formed in 64 bits, so large times cannot overflow it, and the conversion back saturates.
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
// A new filter applies from the next set_file on; the file already held is not checked again.
void FileParamC::set_super_class_filter(FamilyIdentC filter) { m_rSuperClassFilter = filter; }
void FileParamC::set_class_filter(ClassIdentC filter) { m_rClassFilter = filter; }

int32_t FileParamC::set_time_offset(int32_t time, int32_t offset)
{
    // The offset goes either to the key or to the plain field, so animating leaves the plain
    // offset as it was.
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
    // Offsets step from key to key and are not interpolated: with keys at 10 and 50, time 30 takes
    // the offset of the key at 10. Without a file key to ask, the plain offset answers.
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
    FileHandleC* file = m_pHandle;
    float scale = m_fTimeScale;
    if (is_animated()) {
        const FileRefKeyC* key = as_file_key(m_pTrack->key_in_effect(time));
        // Here a missing key means no duration, with no fallback to the plain file and scale.
        if (!key)
            return -1;
        file = key->file();
        scale = key->time_scale();
    }
    ImportableC* importable = file ? file->get_importable() : nullptr;
    if (!importable)
        return -1;
    // A larger scale runs through the file faster, so 100 frames at scale 2 last 50. Scale 0 does
    // not trap: the float division gives infinity, which saturates, or NaN for an empty file,
    // which becomes 0.
    return truncate_to_int(float(importable->get_duration(frameTime)) / scale);
}

float FileParamC::get_file_start(int32_t time, FrameTimeC* frameTime)
{
    FileHandleC* file = get_file_handle(time);
    ImportableC* importable = file ? file->get_importable() : nullptr;
    // The label comes straight from the file; the parameter's offset and scale are not applied to
    // it, unlike the duration above.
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
        const FileRefKeyC* first = nullptr;
        for (int32_t i = 0; i < m_pTrack->key_count(); ++i) {
            const FileRefKeyC* key = as_file_key(m_pTrack->get_key(i));
            // Finds the earliest key using the file, so there is one notification however many
            // keys match: matches at 40, 10 and 25 notify at 10. The times are compared, so the
            // result does not depend on key order.
            if (key && key->file() == handle && (!first || key->time() < first->time()))
                first = key;
        }
        return first ? int32_t(notify(first->time())) : 0;
    }
    return m_pHandle == handle ? int32_t(notify(0)) : 0;
}

void FileParamC::add_file_references()
{
    if (is_animated()) {
        // Adds one reference per key, so a file used by three keys gains three.
        for (int32_t i = 0; i < m_pTrack->key_count(); ++i) {
            const FileRefKeyC* key = as_file_key(m_pTrack->get_key(i));
            if (key && key->file())
                key->file()->add_reference();
        }
        // While animated, the plain handle is not counted, since get_file does not use it then.
        return;
    }
    if (m_pHandle)
        m_pHandle->add_reference();
}
