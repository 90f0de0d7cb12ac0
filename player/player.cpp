// Player object and document loading: the top-level chunks of a document,
// the table that turns stored file indices into handles, the fallback device
// and the "Load Error" messages. See player.h for ownership.
#include "player/player.h"

#include <vector>

#include "builtin/scene/scene_plugin.h"
#include "device/device_base.h"
#include "document/class_kind.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/importable.h"
#include "document/scene.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/debug_sink.h"
#include "foundation/file_chunk_reader.h"
#include "foundation/frame_time.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/message_sink.h"
#include "player/document_ids.h"

namespace {

constexpr const char* LOAD_ERROR_CAPTION = "Load Error";


// One read_document call: the handlers of the top-level chunks and what they
// share, the registry objects are made through and the file-handle table.
class TopLevelReadC {
public:
    TopLevelReadC(ChunkReaderC* reader, SceneC* scene, ImportListC* fileList, DeviceSetC* deviceSet,
                  std::string* musicFileName)
        : m_pReader(reader), m_pRegistry(reader->get_class_registry()), m_pScene(scene), m_pFileList(fileList),
          m_pDeviceSet(deviceSet), m_pMusicFileName(musicFileName),
          m_i32DevicesBefore(deviceSet->get_device_count())
    {
    }

    // The chunk's handler, by id; chunks without one, and versions above
    // the newest read, are skipped.
    int32_t read_chunk(uint32_t id, uint32_t version)
    {
        if (version > DOC_VERSION)
            return CHUNK_OK;
        for (const HandlerC& handler : HANDLERS)
            if (handler.m_ui32Id == id)
                return (this->*handler.m_fRead)(version);
        return CHUNK_OK;
    }

    // Stored file indices to handles; a failure is one error line and does
    // not fail the load.
    void patch_file_references()
    {
        for (uint32_t i = 0; i < m_pReader->get_file_patch_count(); ++i) {
            const uint32_t index = m_pReader->get_file_patch_index(i);
            FileHandleC** reference = m_pReader->get_file_patch_pointer(i);
            FileHandleC* handle = index < m_rHandleTable.size() ? m_rHandleTable[index] : nullptr;
            if (handle && reference)
                *reference = handle;
            else
                m_pReader->add_error_message("Load Doc: FileHandle patching failed.");
        }
    }

    // A document without a device chunk plays on the built-in OpenGL
    // device.
    int32_t find_graphics_device()
    {
        if (m_pDeviceSet->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE))
            return CHUNK_OK;
        zx::debug_printf("No default device driver.\n");
        SharedBlockC* object = nullptr;
        zx::create_of_kind(m_pRegistry, CLASSID_OPENGL_DEVICE, zx::ClassKindE::DEVICE, &object);
        if (!object) {
            m_pReader->add_error_message("Load Doc: Could not initialise graphics device.");
            return CHUNK_ERR_OPEN;
        }
        m_pDeviceSet->register_interface(static_cast<DeviceBaseC*>(object));
        return CHUNK_OK;
    }

private:
    using ReadF = int32_t (TopLevelReadC::*)(uint32_t version);
    struct HandlerC {
        uint32_t m_ui32Id;
        ReadF m_fRead;
    };

    // What the class header of a chunk must create, and the error lines'
    // words when it cannot.
    struct CreatedKindC {
        zx::ClassKindE m_eKind;
        const char* m_pWhat;
        const char* m_pWrongKind;
    };
    static constexpr CreatedKindC IMPORTABLE_CLASS{zx::ClassKindE::IMPORTABLE, "- Load File: Importable ",
                                                   " is not an importable class."};
    static constexpr CreatedKindC DEVICE_CLASS{zx::ClassKindE::DEVICE, "- Device driver: Device driver ",
                                               " is not a device driver class."};

    // Reads the class id and class name and creates an object of that class
    // and kind. `object` stays null unless it was created; a class that is
    // missing or of another kind adds its error line and gives
    // CHUNK_ERR_READ.
    int32_t read_class_and_create(const CreatedKindC& kind, ClassIdentC* id, SharedBlockC** object)
    {
        std::string className;
        zx::fields::read_class_id(m_pReader, id);
        const int32_t result = m_pReader->read_text(className);
        if (result != CHUNK_OK)
            return result;
        switch (zx::create_of_kind(m_pRegistry, *id, kind.m_eKind, object)) {
        case zx::CreateResultE::CREATED:
            return CHUNK_OK;
        case zx::CreateResultE::MISSING:
            m_pReader->add_error_message((kind.m_pWhat + className + zx::format_class_id(*id) +
                                          " cannot be created. Propably missing DLL.")
                                             .c_str());
            break;
        case zx::CreateResultE::WRONG_KIND:
            m_pReader->add_error_message(
                (kind.m_pWhat + className + zx::format_class_id(*id) + kind.m_pWrongKind).c_str());
            break;
        }
        return CHUNK_ERR_READ;
    }

    // A folder or an imported file; every chunk read takes a table entry,
    // null when nothing was made.
    int32_t read_file(uint32_t version)
    {
        uint32_t flags = 0;
        int32_t parent = -1;
        int32_t result = CHUNK_OK;
        if (version != DOC_VERSION_NO_PARENT) {
            zx::fields::read_u32(m_pReader, &flags);
            result = zx::fields::read_i32(m_pReader, &parent);
        }
        FileHandleC* handle = nullptr;
        if (result == CHUNK_OK && (flags & DOC_FILE_FOLDER)) {
            std::string name;
            result = m_pReader->read_text(name);
            if (result == CHUNK_OK)
                handle = m_pFileList->add_folder(name.c_str(), nullptr);
        } else if (result == CHUNK_OK) {
            ClassIdentC id;
            SharedBlockC* object = nullptr;
            result = read_class_and_create(IMPORTABLE_CLASS, &id, &object);
            if (object) {
                auto* importable = static_cast<ImportableC*>(object);
                result = importable->load(m_pReader);
                handle = m_pFileList->add_file(importable, nullptr);
            }
        }
        if (handle)
            handle->set_parent_id(parent);
        m_rHandleTable.push_back(handle);
        return result;
    }

    int32_t read_scene(uint32_t)
    {
        const int32_t result = m_pScene->load(m_pReader);
        if (chunk_ok(result) && check_scene_rate() != CHUNK_OK)
            return CHUNK_ERR_FORMAT;
        return result;
    }

    int32_t read_music(uint32_t)
    {
        std::string name;
        const int32_t result = m_pReader->read_text(name);
        if (result == CHUNK_OK)
            *m_pMusicFileName = name;
        return result;
    }

    int32_t read_device(uint32_t)
    {
        ClassIdentC id;
        SharedBlockC* object = nullptr;
        int32_t result = read_class_and_create(DEVICE_CLASS, &id, &object);
        if (!object)
            return result;
        auto* device = static_cast<DeviceBaseC*>(object);
        result = device->load(m_pReader);
        if (running_device(id))
            device->release(); // loaded again: the running one stays
        else
            m_pDeviceSet->register_interface(device);
        return result;
    }

    // Devices left by an earlier load (the viewer reloads into a running
    // player) are in use; the document's own copy of one is read, then let
    // go.
    bool running_device(const ClassIdentC& id) const
    {
        for (int32_t i = 0; i < m_i32DevicesBefore; ++i)
            if (DeviceBaseC* d = m_pDeviceSet->get_device(i); d && d->get_class_id() == id)
                return true;
        return false;
    }

    // CHUNK_ERR_FORMAT, with a line naming the scene, for a main scene
    // without a usable tick rate: without a rate no millisecond maps to a
    // tick, so it is refused rather than played as one frozen frame.
    int32_t check_scene_rate()
    {
        if (m_pScene->get_beats_per_min() > 0 && m_pScene->get_tick_rate_factor() > 0)
            return CHUNK_OK;
        const std::string text = std::string("Load Scene: \"") + m_pScene->get_name() + "\": tempo " +
                                 std::to_string(m_pScene->get_beats_per_min()) + " with tick rate factor " +
                                 std::to_string(m_pScene->get_tick_rate_factor()) + " is not playable.";
        m_pReader->add_error_message(text.c_str());
        return CHUNK_ERR_FORMAT;
    }

    // The top-level chunks the player reads; any other is skipped.
    static constexpr HandlerC HANDLERS[] = {
        {DOC_CHUNK_FILE, &TopLevelReadC::read_file},
        {DOC_CHUNK_SCENE, &TopLevelReadC::read_scene},
        {DOC_CHUNK_MUSIC, &TopLevelReadC::read_music},
        {DOC_CHUNK_DEVICE, &TopLevelReadC::read_device},
    };

    ChunkReaderC* m_pReader;
    ClassRegistryC* m_pRegistry;
    SceneC* m_pScene;
    ImportListC* m_pFileList;
    DeviceSetC* m_pDeviceSet;
    std::string* m_pMusicFileName;
    const int32_t m_i32DevicesBefore;
    // One entry per 0x1000 chunk read, folders included: the index that
    // file references in the document use.
    std::vector<FileHandleC*> m_rHandleTable;
};

} // namespace

PlayerC::PlayerC() = default;

PlayerC::~PlayerC()
{
    release_block(m_pScene);
    release_block(m_pFileList);
    delete m_pDeviceSet;
    m_pDeviceSet = nullptr;
    delete m_pFrameTime;
    m_pFrameTime = nullptr;
    // The notifier, the texts and then the registry go with the members.
}

bool PlayerC::init(void* instance, bool fullScreen)
{
    m_pInstance = instance;
    m_bFullScreen = fullScreen;
    if (!m_pDeviceSet)
        m_pDeviceSet = new DeviceSetC();
    m_rDeviceNotify.set_device_set(m_pDeviceSet);
    for (int32_t i = 0; i < zx::scene_plugin_class_count(); ++i)
        m_rRegistry.register_class(zx::scene_plugin_class(i));
    return true;
}

void PlayerC::load_plugins(const char* folderName) { m_rRegistry.load_plugins(folderName); }

void PlayerC::register_class(PluginClass::ClassDescC* desc) { m_rRegistry.register_class(desc); }

void PlayerC::set_resolution(int32_t width, int32_t height)
{
    m_i32FullScreenWidth = width;
    m_i32FullScreenHeight = height;
}

void PlayerC::set_music_data(const void* data, uint32_t size)
{
    m_pMusicData = data;
    m_ui32MusicSize = size;
}

void PlayerC::set_progress_callback(ProgressCallbackF callback) { m_pProgressCallback = callback; }

void PlayerC::release_document()
{
    m_rDeviceNotify.set_scene(nullptr);
    m_rDeviceNotify.set_file_list(nullptr);
    release_block(m_pFileList);
    release_block(m_pScene);
}

void PlayerC::create_document()
{
    m_pScene = new SceneC();
    m_pFileList = new ImportListC();
    if (!m_pDeviceSet)
        m_pDeviceSet = new DeviceSetC();
    m_rDeviceNotify.set_scene(m_pScene);
    m_rDeviceNotify.set_file_list(m_pFileList);
    m_rDeviceNotify.set_device_set(m_pDeviceSet);
}

void PlayerC::report_progress(float progress)
{
    if (m_pProgressCallback)
        m_pProgressCallback(progress);
}

void PlayerC::show_load_failure(ChunkReaderC* reader)
{
    std::string text = "Loading file failed.\n\n";
    const uint32_t count = reader->get_error_message_count();
    if (count != 0) {
        text += "Following error occured:\n";
        for (uint32_t i = 0; i < count; ++i) {
            const char* line = reader->get_error_message(i);
            text += line ? line : "";
            text += "\n";
        }
    }
    zx::show_message(LOAD_ERROR_CAPTION, text, zx::MessageIconE::ERROR);
}

int32_t PlayerC::load_document(const char* fileName)
{
    release_document();
    create_document();
    FileChunkReaderC reader(&m_rRegistry);
    const int32_t opened = reader.open(fileName, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    if (opened != CHUNK_OK) {
        zx::show_message(LOAD_ERROR_CAPTION,
                         opened == CHUNK_ERR_FORMAT ? "File is in wrong format." : "Cannot open file for input.",
                         zx::MessageIconE::ERROR);
        return opened;
    }
    const int32_t status = read_document(&reader);
    if (chunk_ok(status))
        return CHUNK_OK;
    show_load_failure(&reader);
    return status;
}

int32_t PlayerC::load_document_memory(const void* data, uint32_t size)
{
    release_document();
    if (!data || size == 0)
        return CHUNK_ERR_OPEN;
    create_document();
    MemoryChunkReaderC reader(&m_rRegistry);
    const int32_t opened = reader.open_memory(data, size, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    if (opened != CHUNK_OK) {
        zx::show_message(LOAD_ERROR_CAPTION,
                         opened == CHUNK_ERR_FORMAT ? "File is in wrong format." : "Cannot open file for input.",
                         zx::MessageIconE::ERROR);
        return opened;
    }
    const int32_t status = read_document(&reader);
    if (chunk_ok(status))
        return CHUNK_OK;
    show_load_failure(&reader);
    return status;
}

int32_t PlayerC::read_document(ChunkReaderC* reader)
{
    if (!m_pScene || !m_pFileList)
        create_document();
    report_progress(0.0f);
    TopLevelReadC document(reader, m_pScene, m_pFileList, m_pDeviceSet, &m_sMusicFileName);

    int32_t status = CHUNK_OK;
    while ((status = reader->next_chunk()) == CHUNK_OK) {
        const int32_t result = document.read_chunk(reader->get_chunk_id(), reader->get_chunk_version());
        reader->exit_chunk();
        const uint32_t size = reader->get_size();
        report_progress(size == 0 ? 0.0f
                                  : static_cast<float>(reader->get_position()) / static_cast<float>(size));
        if (!chunk_ok(result))
            return result;
    }
    if (status != CHUNK_END)
        return status;
    document.patch_file_references();
    return document.find_graphics_device();
}
