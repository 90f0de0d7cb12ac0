// The "Scene" importable and its class descriptor: see scene_import.h.
#include "builtin/scene/scene_import.h"

#include <cstddef>
#include <cstdio>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"
#include "classes/class_desc.h"
#include "document/effect.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

// m_pScene is set by both constructors and not replaced afterwards, which is why the methods here
// use it without a null test.
SceneImportC::SceneImportC() : m_pScene(new SceneC()) {}

// Unlike a scene effect's undo copy, this one holds a scene of its own, made from the live scene.
// Without a live scene it gets an empty one, so m_pScene is still not null.
SceneImportC::SceneImportC(EditableBlockC* liveObject) : ImportableC(liveObject)
{
    auto* live = static_cast<SceneImportC*>(liveObject);
    SceneC* liveScene = live ? live->m_pScene : nullptr;
    m_pScene = liveScene ? static_cast<SceneC*>(liveScene->make_undo_copy()) : new SceneC();
}

// Releases for live objects and undo copies alike, since each constructor obtained its own scene.
SceneImportC::~SceneImportC() { release_block(m_pScene); }

SceneImportC* SceneImportC::create() { return new SceneImportC(); }

EditableBlockC* SceneImportC::create_for_undo(EditableBlockC* liveObject) { return new SceneImportC(liveObject); }

// A scene's own copy and restore leave length and size alone; a nested
// scene's are part of the file, so a duplicate keeps them and undo brings an
// edited length or size back.
namespace {
void take_extent(SceneC* to, const SceneC* from)
{
    to->set_length(from->get_length());
    to->set_size(from->get_width(), from->get_height());
}
} // namespace

void SceneImportC::copy(EditableBlockC* other)
{
    auto* o = static_cast<SceneImportC*>(other);
    if (o && o != this && o->m_pScene) {
        // The scene's contents come first, then take_extent adds length and size.
        m_pScene->copy(o->m_pScene);
        take_extent(m_pScene, o->m_pScene);
    }
}

// Restores into the existing scene object instead of swapping pointers, so a SceneC pointer
// obtained from get_scene stays valid across an undo.
void SceneImportC::restore(EditableBlockC* other)
{
    auto* o = static_cast<SceneImportC*>(other);
    if (o && o != this && o->m_pScene) {
        m_pScene->restore(o->m_pScene);
        take_extent(m_pScene, o->m_pScene);
    }
}

int32_t SceneImportC::save(ChunkWriterC* writer)
{
    writer->start_chunk(SCENE_IMPORT_CHUNK_SCENE, 1);
    const int32_t status = m_pScene->save(writer);
    writer->complete_chunk();
    return status;
}

// Reads until next_chunk returns something other than CHUNK_OK and passes that status on. Chunks
// with another id or version are skipped. exit_chunk runs before the body's status is tested, so a
// failed scene load still leaves its chunk.
int32_t SceneImportC::load(ChunkReaderC* reader)
{
    for (;;) {
        const int32_t status = reader->next_chunk();
        if (status != CHUNK_OK)
            return status;
        int32_t result = CHUNK_OK;
        if (reader->get_chunk_id() == SCENE_IMPORT_CHUNK_SCENE && reader->get_chunk_version() == 1)
            result = m_pScene->load(reader);
        const int32_t exitStatus = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(exitStatus))
            return exitStatus;
    }
}

const char* SceneImportC::get_file_name() { return m_pScene->get_name(); }

// The constructor has already made the empty scene, so all that is left is to name it.
bool SceneImportC::create_new(uint32_t)
{
    m_pScene->set_name("Scene");
    return true;
}

bool SceneImportC::can_create_new() { return true; }

void SceneImportC::initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime)
{
    m_pScene->initialize(reason, devices, frameTime);
}

// Walks layers, effects, parameter groups and parameters in index order and appends each file
// found. Nothing is removed as a duplicate: a file used by two effects appears twice. The list is
// not cleared first, and the handles in it are plain pointers for which no reference is taken
// here.
void SceneImportC::collect_reference_files(std::vector<FileHandleC*>& out)
{
    for (int32_t i = 0; i < m_pScene->get_layer_count(); ++i) {
        LayerC* layer = m_pScene->get_layer(i);
        if (!layer)
            continue;
        for (int32_t j = 0; j < layer->get_effect_count(); ++j) {
            EffectC* effect = layer->get_effect(j);
            if (!effect)
                continue;
            for (int32_t g = 0; g < effect->get_param_group_count(); ++g) {
                ParamGroupC* group = effect->get_param_group(g);
                if (!group)
                    continue;
                for (int32_t p = 0; p < group->get_param_count(); ++p) {
                    ParamC* param = group->get_param(p);
                    if (!param || param->get_type() != PT_FILE)
                        continue;
                    // The type tag was tested above; the cast also confirms the actual class
                    // before file members are used.
                    auto* file = dynamic_cast<FileParamC*>(param);
                    if (!file)
                        continue;
                    AnimTrackC* track = file->get_track();
                    // An animated parameter can show a different file at each key, so all its keys
                    // are visited. Keys naming A, B and A add three entries. An animated track
                    // without keys adds nothing, and a parameter that is not animated adds at most
                    // its single file.
                    if ((file->get_flags() & PF_ANIMATED) && track) {
                        for (int32_t k = 0; k < track->get_key_count(); ++k) {
                            FileRefKeyC* key = as_file_key(track->get_key(k));
                            if (key && key->get_file())
                                out.push_back(key->get_file());
                        }
                    } else if (FileHandleC* h = file->get_file_handle(0)) {
                        out.push_back(h);
                    }
                }
            }
        }
    }
}

// Collects the whole list just to count it, so the cost grows with the size of the scene.
int32_t SceneImportC::get_reference_file_count()
{
    std::vector<FileHandleC*> files;
    collect_reference_files(files);
    return static_cast<int32_t>(files.size());
}

// The list is built afresh on each call, so an index matches an earlier count only while the
// scene's layers, effects and keys stay unchanged. An index outside the list gives null.
FileHandleC* SceneImportC::get_reference_file(int32_t index)
{
    std::vector<FileHandleC*> files;
    collect_reference_files(files);
    if (index < 0 || static_cast<size_t>(index) >= files.size())
        return nullptr;
    return files[static_cast<size_t>(index)];
}

FamilyIdentC SceneImportC::get_super_class_id() { return FAMILY_IMPORTABLE; }
ClassIdentC SceneImportC::get_class_id() { return CLASSID_SCENE; }
const char* SceneImportC::get_class_name() { return "Scene"; }

const char* SceneImportC::get_info()
{
    // One buffer for every instance, as callers copy the text at once.
    static char s_rInfo[256];
    // Gives text such as "640 x 480, 3 layers". snprintf cuts anything longer than the buffer and
    // still ends it with a zero.
    std::snprintf(s_rInfo, sizeof s_rInfo, "%d x %d, %d layers", m_pScene->get_width(), m_pScene->get_height(),
                  m_pScene->get_layer_count());
    return s_rInfo;
}

// Nothing is prepared ahead of time: the scene's layers are drawn when a scene effect renders them
// at its file time.
void SceneImportC::evaluate(int32_t, DeviceSetC*, FrameTimeC*) {}
int32_t SceneImportC::get_duration(FrameTimeC*) { return m_pScene->get_length(); }
float SceneImportC::get_start_label(FrameTimeC*) { return 0.0f; }

float SceneImportC::get_end_label(FrameTimeC*)
{
    // The product is formed in 64 bits because it can pass the 32-bit range: a length of 3000000
    // with a factor of 1000 gives 3000000000.
    const int64_t product = static_cast<int64_t>(m_pScene->get_length()) * m_pScene->get_label_factor();
    // An integer division, so the fraction is dropped before the conversion: length 1000 with
    // factor 100 gives 100000 / 256 = 390, not 390.625. A factor of 256 returns the length itself.
    return static_cast<float>(product / 256);
}

ClassIdentC SceneImportC::get_default_effect() { return CLASSID_SCENE_EFFECT; }
// No two scene importables count as equal, not even one compared with itself.
bool SceneImportC::equals(ImportableC*) { return false; }
// The importable keeps ownership; callers must not release the scene.
SceneC* SceneImportC::get_scene() { return m_pScene; }

namespace {

class SceneImportDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new SceneImportC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_SCENE; }
    ClassIdentC get_class_id() override { return CLASSID_SCENE; }
    FamilyIdentC get_super_class_id() override { return FAMILY_IMPORTABLE; }
    const char* get_name() override { return "Scene"; }
    const char* get_description() override { return "Scene"; }
    const char* get_author() override { return zx::BUILD_AUTHOR; }
    const char* get_rights_notice() override { return zx::BUILD_RIGHTS; }
    const char* get_web_address() override { return zx::BUILD_WEB; }
    const char* get_help_file() override { return "int://SceneImport.html"; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }
};

} // namespace

PluginClass::ClassDescC* scene_import_class_desc()
{
    // Created on first use and shared by all callers, who must not delete it.
    static SceneImportDescC s_rDesc;
    return &s_rDesc;
}
