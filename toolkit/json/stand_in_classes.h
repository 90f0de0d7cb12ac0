// Stand-ins for the classes a document names that the toolbox cannot
// create (a plug-in library one does not have). An effect or importable of
// such a class keeps the chunks it stored, whole, so that `dump` writes them
// out with the class identifier and stored class name, and `build` writes
// them back byte for byte. Stand-ins draw nothing; only `dump` and `build`
// use them: `eval`, `render` and `play` meet missing classes as the engine
// does (the load fails with the engine's own message).
//
// A stored body is read as the chunks of its level; a body that is not made
// of chunks fails to load, and with it the document. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/class_desc.h"
#include "document/class_kind.h"
#include "document/effect.h"
#include "document/importable.h"

class ClassRegistryC;

namespace zx::tools {

// What an object of a missing class stored after its class id and name.
class StoredBodyC {
public:
    int32_t load(ChunkReaderC* reader);
    int32_t save(ChunkWriterC* writer) const;
    const std::vector<uint8_t>& bytes() const { return m_rBytes; }
    void set_bytes(std::vector<uint8_t> bytes) { m_rBytes = std::move(bytes); }

private:
    std::vector<uint8_t> m_rBytes; // whole chunks, headers included
};

class StandInEffectC : public EffectC {
public:
    StandInEffectC(const ClassIdentC& id, std::string className);
    StandInEffectC(EditableBlockC* liveObject, const ClassIdentC& id, std::string className);

    StandInEffectC* create() override;  // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;  // slot 6
    void restore(EditableBlockC* other) override;  // slot 7
    int32_t save(ChunkWriterC* writer) override;  // slot 14
    int32_t load(ChunkReaderC* reader) override;  // slot 15
    int32_t get_param_group_count() override { return 0; }  // slot 18
    ParamGroupC* get_param_group(int32_t) override { return nullptr; }  // slot 19
    ClassIdentC get_class_id() override { return m_rId; }  // slot 27
    const char* get_class_name() override { return m_sClassName.c_str(); }  // slot 28
    void set_default_file(int32_t, FileHandleC*) override {}  // slot 29
    ParamC* get_default_param(int32_t) override { return nullptr; }  // slot 30
    bool hit_test(const Vec2C&) override { return false; }  // slot 32
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}  // slot 33
    void render(int32_t, DeviceSetC*, FrameTimeC*) override {}  // slot 34
    Box2C get_bbox() override { return {}; }  // slot 35
    Affine2C* get_transform() override { return nullptr; }  // slot 36

    StoredBodyC& body() { return m_rBody; }

private:
    ClassIdentC m_rId;
    std::string m_sClassName;
    StoredBodyC m_rBody;
};

class StandInImportableC : public ImportableC {
public:
    StandInImportableC(const ClassIdentC& id, std::string className);
    StandInImportableC(EditableBlockC* liveObject, const ClassIdentC& id, std::string className);

    StandInImportableC* create() override;  // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;  // slot 6
    void restore(EditableBlockC* other) override;  // slot 7
    int32_t save(ChunkWriterC* writer) override;  // slot 14
    int32_t load(ChunkReaderC* reader) override;  // slot 15
    const char* get_file_name() override { return ""; }  // slot 16
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}  // slot 21
    FamilyIdentC get_super_class_id() override { return FamilyIdentC(FAMILY_IMPORTABLE); }  // slot 25
    ClassIdentC get_class_id() override { return m_rId; }  // slot 26
    const char* get_class_name() override { return m_sClassName.c_str(); }  // slot 27
    const char* get_info() override { return "class not available"; }  // slot 28
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}  // slot 29
    int32_t get_duration(FrameTimeC*) override { return -1; }  // slot 30
    float get_start_label(FrameTimeC*) override { return 0.0f; }  // slot 31
    float get_end_label(FrameTimeC*) override { return 0.0f; }  // slot 32
    ClassIdentC get_default_effect() override { return {}; }  // slot 33

    StoredBodyC& body() { return m_rBody; }

private:
    ClassIdentC m_rId;
    std::string m_sClassName;
    StoredBodyC m_rBody;
};

struct MissingClassC {
    ClassIdentC m_rId;
    std::string m_sName; // as the document stores it
    ClassKindE m_eKind = ClassKindE::EFFECT;
};

// The effect and importable classes a document names that the registry
// does not know: file entries, and effects in the main scene and in the
// scenes of "Scene" files. Parts that cannot be read are passed over (the
// engine's load reports them).
std::vector<MissingClassC> find_missing_classes(ClassRegistryC* registry, const std::vector<uint8_t>& document);

// Descriptors of stand-in classes; they must outlive the registry they are
// registered with.
class StandInClassesC {
public:
    StandInClassesC();
    ~StandInClassesC();
    StandInClassesC(const StandInClassesC&) = delete;
    StandInClassesC& operator=(const StandInClassesC&) = delete;

    // Registers a stand-in for each class (once per class id).
    void add(ClassRegistryC* registry, const std::vector<MissingClassC>& classes);

private:
    std::vector<std::unique_ptr<PluginClass::ClassDescC>> m_rDescs;
};

} // namespace zx::tools
