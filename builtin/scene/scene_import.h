// The "Scene" importable: a complete nested scene kept as an entry of the
// document's file list, so one composition can be placed several times (by
// the Scene Effect, or rendered into an image). Owns its scene, undo copies
// included (each holds a scene object of its own). Stored form: one chunk
// 0x1000 version 1 holding the scene's chunks. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "builtin/scene/scene_ids.h"
#include "document/importable.h"

class SceneC;

namespace PluginClass {
class ClassDescC;
}


class SceneImportC : public ImportableC {
public:
    SceneImportC();                               // a new scene with the defaults
    explicit SceneImportC(EditableBlockC* liveObject);
    ~SceneImportC() override;                     // slot 4

    SceneImportC* create() override;                                       // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    const char* get_file_name() override;                                  // slot 16
    bool create_new(uint32_t value) override;                              // slot 18
    bool can_create_new() override;                                        // slot 20
    void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 21
    int32_t get_reference_file_count() override;                           // slot 23
    FileHandleC* get_reference_file(int32_t index) override;               // slot 24
    FamilyIdentC get_super_class_id() override;                            // slot 25
    ClassIdentC get_class_id() override;                                   // slot 26
    const char* get_class_name() override;                                 // slot 27
    const char* get_info() override;                                       // slot 28
    void evaluate(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 29
    int32_t get_duration(FrameTimeC* frameTime) override;                  // slot 30
    float get_start_label(FrameTimeC* frameTime) override;                 // slot 31
    // length * label factor / 256, truncated toward zero.
    float get_end_label(FrameTimeC* frameTime) override;                   // slot 32
    ClassIdentC get_default_effect() override;                             // slot 33
    // Nested scenes are never the same file: always false.
    bool equals(ImportableC* other) override;                              // slot 34
    virtual SceneC* get_scene();                                           // slot 35

    // The file references of the nested scene's file parameters, in walk
    // order (layers, effects, groups, parameters by index; every key with a
    // file of an animated parameter, else its file at time 0).
    void collect_reference_files(std::vector<FileHandleC*>& out);

private:
    SceneC* m_pScene = nullptr;
};

// Descriptor of "Scene" (0, 11).
PluginClass::ClassDescC* scene_import_class_desc();
