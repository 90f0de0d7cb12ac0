// What the parameter classes' files share: the clamping rules, the walk over
// one level of a parameter's chunks, the animated write path and the stored
// fields read and written in lists. Internal to animation/; stateless
// helpers, one thread (that of the parameter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/animation_ids.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"
#include "foundation/types.h"

namespace zx::param_support {

using namespace zx::fields;

inline constexpr size_t MAX_LABEL_LENGTH = 255;
inline constexpr float COLOR_INCREMENT = 1.0f / 256.0f;

// Below-minimum first, in the "not >= minimum" form so NaN takes the minimum.
inline float clamp_float(float v, float minimum, float maximum)
{
    if (!(v >= minimum))
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

inline int32_t clamp_int(int32_t v, int32_t minimum, int32_t maximum)
{
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

inline ColorC clamp_color(ColorC c)
{
    return ColorC{clamp_float(c.r, 0.0f, 1.0f), clamp_float(c.g, 0.0f, 1.0f), clamp_float(c.b, 0.0f, 1.0f),
                  clamp_float(c.a, 0.0f, 1.0f)};
}

// Walks the chunks of one level: onChunk reads what it knows (or nothing),
// the chunk is closed after it. The end of the level is success.
// A parameter's track may come in several pieces: they are finished once,
// at the end of the outermost load around them.
template <class F>
inline int32_t read_level(ChunkReaderC* reader, F&& onChunk)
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
    AnimKeyC* key = track->find_key(time);
    RevisionC* trackPrevious = track->begin_editing(undo);
    if (!key)
        key = track->add_key(time);
    RevisionC* keyPrevious = key->begin_editing(undo);
    edit(key);
    key->set_undo(keyPrevious);
    if (updateTangents)
        track->update_tangents();
    track->set_undo(trackPrevious);
}

inline int32_t write_floats(ChunkWriterC* writer, std::initializer_list<float> values)
{
    int32_t status = CHUNK_OK;
    for (float v : values) {
        if (status == CHUNK_OK)
            status = write_f32(writer, v);
    }
    return status;
}

inline int32_t write_ints(ChunkWriterC* writer, std::initializer_list<int32_t> values)
{
    int32_t status = CHUNK_OK;
    for (int32_t v : values) {
        if (status == CHUNK_OK)
            status = write_i32(writer, v);
    }
    return status;
}

inline int32_t read_floats(ChunkReaderC* reader, std::initializer_list<float*> fields)
{
    int32_t status = CHUNK_OK;
    for (float* f : fields) {
        if (chunk_ok(status))
            status = read_f32(reader, f);
    }
    return status;
}

inline int32_t read_ints(ChunkReaderC* reader, std::initializer_list<int32_t*> fields)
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
inline int32_t write_chunk(ChunkWriterC* writer, uint32_t id, F&& body)
{
    int32_t status = writer->start_chunk(id, PARAM_CHUNK_VERSION);
    if (status == CHUNK_OK)
        status = body();
    if (status == CHUNK_OK)
        status = writer->complete_chunk();
    return status;
}

} // namespace zx::param_support
