// Small fixtures for document and loading tests: a recording effect and a
// named importable (both writing to the call record), an undo recorder, and
// helpers that write raw chunks or an object's stored form through the
// memory writer and read it back through the memory reader. The graphics
// device is the null device (null_device.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/class_desc.h"
#include "classes/class_registry.h"
#include "document/editable_block.h"
#include "document/effect.h"
#include "document/importable.h"
#include "foundation/memory_chunk_writer.h"
#include "tests/support/call_record.h"

class ImportListC;
class SceneC;

namespace zxtest {

// An effect that records every initialize and render with its name and
// local time ("init A 1", "render A 10"), and its destruction ("~A").
// Body: chunk 0x1000 with the effect base part.
class RecordingEffectC : public EffectC {
public:
    static const ClassIdentC CLASS_ID;

    RecordingEffectC() = default;
    explicit RecordingEffectC(EditableBlockC* live) : EffectC(live) {}
    ~RecordingEffectC() override;

    RecordingEffectC* create() override { return new RecordingEffectC(); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new RecordingEffectC(live); }
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_param_group_count() override { return 0; }
    ParamGroupC* get_param_group(int32_t) override { return nullptr; }
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Recording Effect"; }
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    bool hit_test(const Vec2C&) override { return false; }
    void initialize(uint32_t reason, DeviceSetC*, FrameTimeC*) override;
    void render(int32_t time, DeviceSetC*, FrameTimeC*) override;
    Box2C get_bbox() override { return {}; }
    Affine2C* get_transform() override { return &m_rTM; }

private:
    Affine2C m_rTM;
};

// An importable with a name as its file, stored in chunk 0x1000 as a string;
// records its initialize ("init file NAME 1") and its destruction ("~file NAME").
class NamedImportableC : public ImportableC {
public:
    static const ClassIdentC CLASS_ID;

    NamedImportableC() = default;
    explicit NamedImportableC(const char* name) : m_sName(name) {}
    ~NamedImportableC() override;

    NamedImportableC* create() override { return new NamedImportableC(); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return new NamedImportableC(); }
    void copy(EditableBlockC* other) override { m_sName = static_cast<NamedImportableC*>(other)->m_sName; }
    void restore(EditableBlockC* other) override { copy(other); }
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    const char* get_file_name() override { return m_sName.c_str(); }
    void initialize(uint32_t reason, DeviceSetC*, FrameTimeC*) override;
    FamilyIdentC get_super_class_id() override { return FAMILY_IMPORTABLE; }
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Named File"; }
    const char* get_info() override { return ""; }
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return CLASSID_NULL; }

    std::string m_sName;
};

// Descriptors of the test classes.
PluginClass::ClassDescC* recording_effect_desc();
PluginClass::ClassDescC* named_importable_desc();

// A registry with the recording effect, the named importable, the null
// device (as the OpenGL device) and the Scene plug-in's classes.
void register_test_classes(ClassRegistryC& registry);

// Undo recorder that keeps what it is given and releases it at the end.
class RecorderC : public RevisionC {
public:
    ~RecorderC() override;
    void begin_step(const char*) override {}
    void end_step() override {}
    void add_restore_data(EditableBlockC* undoCopy) override { m_rRestore.push_back(undoCopy); }
    void add_discardable_data(EditableBlockC* block, int32_t kind) override;

    std::vector<EditableBlockC*> m_rRestore;
    std::vector<std::pair<EditableBlockC*, int32_t>> m_rDiscardable;
    // Removed objects the recorder owns and releases.
    std::vector<EditableBlockC*> m_rOwned;
};

// Raw chunk building on the memory writer.
class DocBuilderC {
public:
    DocBuilderC() { m_rWriter.open(); }
    DocBuilderC& begin(uint32_t id, uint32_t version);
    DocBuilderC& end();
    DocBuilderC& u32(uint32_t v);
    DocBuilderC& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    DocBuilderC& f32(float v);
    DocBuilderC& text(const std::string& s);
    DocBuilderC& bytes(const void* data, uint32_t count);
    ChunkWriterC* writer() { return &m_rWriter; }
    std::vector<uint8_t> finish();

private:
    MemoryChunkWriterC m_rWriter;
};

// An object's save output inside a chunk 0x2000 version 1 of a document.
std::vector<uint8_t> save_wrapped(EditableBlockC* object);
// Opens such a document, enters the chunk and calls the object's load.
// The reader's error list is appended to errors when given.
int32_t load_wrapped(const std::vector<uint8_t>& data, EditableBlockC* object, ClassRegistryC* registry,
                     std::vector<std::string>* errors = nullptr);

// Writes a whole document the way the player reads it: the comment, the
// music name, one device chunk per device class, one 0x1000 chunk per entry
// of the file list (handle ids set to their position first), the scene.
struct DeviceEntryC {
    ClassIdentC m_rId;
    std::string m_sName;
};
std::vector<uint8_t> write_document(SceneC* scene, ImportListC* files, const std::vector<DeviceEntryC>& devices,
                                    const char* musicName = "music.mp3");

} // namespace zxtest
