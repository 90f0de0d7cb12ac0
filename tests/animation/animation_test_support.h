// Helpers of the animation tests: tracks built from key descriptions through
// the public key operations, a recording undo recorder, a parameter group
// that records notifications, a minimal importable, and documents written
// and read in memory (one wrapper chunk around what is saved).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "document/importable.h"
#include "document/param_group.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"

namespace zxtest {

// One key of a numeric track as the tests describe it.
struct KeyDefC {
    int32_t m_iTime = 0;
    std::vector<float> m_rValues;
    int32_t m_iFlags = KF_LINEAR;
    float m_fEaseIn = 0.0f;
    float m_fEaseOut = 0.0f;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
};

// A numeric track whose keys are added with add_key and then given their
// values, flags and shape. Tangents start at zero, as for loaded keys, and
// are computed once all keys are set.
inline AnimTrackC* make_track(int32_t keyType, const std::vector<KeyDefC>& keys, int32_t start = OOR_CONSTANT,
                              int32_t end = OOR_CONSTANT)
{
    auto* track = new AnimTrackC(keyType);
    track->set_start_behaviour(start);
    track->set_end_behaviour(end);
    for (const KeyDefC& def : keys) {
        auto* key = as_value_key(track->add_key(def.m_iTime));
        float values[TRACK_MAX_CHANNELS] = {};
        std::copy(def.m_rValues.begin(), def.m_rValues.end(), values);
        key->set_value(values);
        key->set_flags(def.m_iFlags);
        key->set_ease_in(def.m_fEaseIn);
        key->set_ease_out(def.m_fEaseOut);
        key->set_tension(def.m_fTension);
        key->set_continuity(def.m_fContinuity);
        key->set_bias(def.m_fBias);
    }
    const float zeros[TRACK_MAX_CHANNELS] = {};
    for (int32_t i = 0; i < track->get_key_count(); ++i) {
        as_value_key(track->get_key(i))->set_in_tangent(zeros);
        as_value_key(track->get_key(i))->set_out_tangent(zeros);
    }
    track->update_tangents();
    return track;
}

// An undo recorder that keeps what it is given. Undo copies and removed
// blocks belong to it; added blocks stay with the document.
class RecorderC : public RevisionC {
public:
    ~RecorderC() override
    {
        for (EditableBlockC* block : m_rRestore)
            block->release();
        for (auto& [block, kind] : m_rDiscardable) {
            if (kind == UNDO_REMOVED)
                block->release();
        }
    }
    void begin_step(const char*) override {}
    void end_step() override {}
    void add_restore_data(EditableBlockC* undoCopy) override { m_rRestore.push_back(undoCopy); }
    void add_discardable_data(EditableBlockC* block, int32_t kind) override { m_rDiscardable.emplace_back(block, kind); }

    std::vector<EditableBlockC*> m_rRestore;
    std::vector<std::pair<EditableBlockC*, int32_t>> m_rDiscardable;
};

// A parameter group that records each update_notify and answers with a
// fixed value, so tests see what a set operation passes on and returns.
class NotifyGroupC : public ParamGroupC {
public:
    static constexpr uint32_t ANSWER = 0x5A;

    NotifyGroupC() = default;
    explicit NotifyGroupC(EditableBlockC* liveObject) : ParamGroupC(liveObject) {}
    NotifyGroupC* create() override { return new NotifyGroupC(); }
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override { return new NotifyGroupC(liveObject); }
    int32_t get_param_count() override { return 0; }
    ParamC* get_param(int32_t) override { return nullptr; }
    uint32_t update_notify(int32_t paramId, int32_t time) override
    {
        m_rCalls.emplace_back(paramId, time);
        return ANSWER;
    }

    std::vector<std::pair<int32_t, int32_t>> m_rCalls; // (parameter id, time)
};

// An importable with a chosen class, family and duration.
class TestImportableC : public ImportableC {
public:
    TestImportableC(ClassIdentC classId, FamilyIdentC family, int32_t duration = -1)
        : m_rClass(classId), m_rFamily(family), m_iDuration(duration)
    {
    }
    TestImportableC* create() override { return new TestImportableC(m_rClass, m_rFamily, m_iDuration); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return create(); }
    void copy(EditableBlockC*) override {}
    void restore(EditableBlockC*) override {}
    int32_t save(ChunkWriterC*) override { return CHUNK_OK; }
    int32_t load(ChunkReaderC*) override { return CHUNK_OK; }
    const char* get_file_name() override { return "test"; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    FamilyIdentC get_super_class_id() override { return m_rFamily; }
    ClassIdentC get_class_id() override { return m_rClass; }
    const char* get_class_name() override { return "Test Importable"; }
    const char* get_info() override { return "test"; }
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return m_iDuration; }
    float get_start_label(FrameTimeC*) override { return 1.5f; }
    float get_end_label(FrameTimeC*) override { return 9.25f; }
    ClassIdentC get_default_effect() override { return CLASSID_NULL; }

private:
    ClassIdentC m_rClass;
    FamilyIdentC m_rFamily;
    int32_t m_iDuration;
};

// Chunk id of the wrapper that stands in for the owner's chunk.
constexpr uint32_t WRAPPER_CHUNK = 0x7000;

// Saves through `save(writer)` inside the wrapper chunk and returns the
// whole document.
template <class F>
std::vector<uint8_t> save_document(F&& save)
{
    MemoryChunkWriterC writer;
    EXPECT_EQ(writer.open(), CHUNK_OK);
    EXPECT_EQ(writer.start_chunk(WRAPPER_CHUNK, 1), CHUNK_OK);
    EXPECT_EQ(save(static_cast<ChunkWriterC*>(&writer)), CHUNK_OK);
    EXPECT_EQ(writer.complete_chunk(), CHUNK_OK);
    EXPECT_EQ(writer.close(), CHUNK_OK);
    return writer.data();
}

// Opens the wrapper chunk of a document and hands the reader to
// `load(reader)`; returns load's status. The reader stays open for checks
// of its patch and error lists.
template <class F>
int32_t load_document(MemoryChunkReaderC& reader, const std::vector<uint8_t>& bytes, F&& load)
{
    EXPECT_EQ(reader.open_memory(bytes.data(), uint32_t(bytes.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    EXPECT_EQ(reader.next_chunk(), CHUNK_OK);
    EXPECT_EQ(reader.get_chunk_id(), WRAPPER_CHUNK);
    return load(static_cast<ChunkReaderC*>(&reader));
}

inline std::vector<std::string> error_messages(ChunkReaderC& reader)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < reader.get_error_message_count(); ++i)
        out.emplace_back(reader.get_error_message(i));
    return out;
}

// Little-endian payload bytes for hand-built chunks.
class PayloadC {
public:
    PayloadC& u8(uint8_t v)
    {
        m_rBytes.push_back(v);
        return *this;
    }
    PayloadC& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_rBytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    PayloadC& f32(float v)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return i32(bits);
    }
    const std::vector<uint8_t>& bytes() const { return m_rBytes; }

private:
    std::vector<uint8_t> m_rBytes;
};

struct RawChunkC {
    uint32_t m_ui32Id;
    uint32_t m_ui32Version;
    std::vector<uint8_t> m_rPayload;
};

// A document whose wrapper holds the given chunks, payloads written raw.
inline std::vector<uint8_t> raw_document(const std::vector<RawChunkC>& chunks)
{
    return save_document([&](ChunkWriterC* writer) {
        int32_t status = CHUNK_OK;
        for (const RawChunkC& chunk : chunks) {
            status |= writer->start_chunk(chunk.m_ui32Id, chunk.m_ui32Version);
            if (!chunk.m_rPayload.empty())
                status |= writer->write(chunk.m_rPayload.data(), uint32_t(chunk.m_rPayload.size()));
            status |= writer->complete_chunk();
        }
        return status;
    });
}

// The ids of the chunks directly inside the wrapper, in order.
inline std::vector<uint32_t> wrapper_chunk_ids(const std::vector<uint8_t>& bytes)
{
    MemoryChunkReaderC reader(nullptr);
    std::vector<uint32_t> ids;
    load_document(reader, bytes, [&](ChunkReaderC* r) {
        while (r->next_chunk() == CHUNK_OK) {
            ids.push_back(r->get_chunk_id());
            r->exit_chunk();
        }
        return CHUNK_OK;
    });
    return ids;
}

} // namespace zxtest
