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

    StandInEffectC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_param_group_count() override { return 0; }
    ParamGroupC* get_param_group(int32_t) override { return nullptr; }
    ClassIdentC get_class_id() override { return m_rId; }
    const char* get_class_name() override { return m_sClassName.c_str(); }
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    bool hit_test(const Vec2C&) override { return false; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    void render(int32_t, DeviceSetC*, FrameTimeC*) override {}
    Box2C get_bbox() override { return {}; }
    Affine2C* get_transform() override { return nullptr; }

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

    StandInImportableC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    const char* get_file_name() override { return ""; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    FamilyIdentC get_super_class_id() override { return FamilyIdentC(FAMILY_IMPORTABLE); }
    ClassIdentC get_class_id() override { return m_rId; }
    const char* get_class_name() override { return m_sClassName.c_str(); }
    const char* get_info() override { return "class not available"; }
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return {}; }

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
