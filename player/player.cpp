// Player object and document loading: the top-level chunks of a document,
// the table that turns stored file indices into handles, the fallback device
// and the "Load Error" messages. See player.h for ownership.
#include "player/player.h"

#include <vector>

#include "builtin/scene/scene_plugin.h"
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
#include "gldevice/device_base.h"
#include "player/document_ids.h"

namespace {

constexpr const char* LOAD_ERROR_CAPTION = "Load Error";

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

int32_t PlayerC::check_scene_rate(ChunkReaderC* reader)
{
    // Without a rate no millisecond maps to a tick: refused rather than
    // played as one frozen frame.
    if (m_pScene->get_beats_per_min() > 0 && m_pScene->get_tick_rate_factor() > 0)
        return CHUNK_OK;
    const std::string text = std::string("Load Scene: \"") + m_pScene->get_name() + "\": tempo " +
                             std::to_string(m_pScene->get_beats_per_min()) + " with tick rate factor " +
                             std::to_string(m_pScene->get_tick_rate_factor()) + " is not playable.";
    reader->add_error_message(text.c_str());
    return CHUNK_ERR_FORMAT;
}

int32_t PlayerC::read_document(ChunkReaderC* reader)
{
    if (!m_pScene || !m_pFileList)
        create_document();
    ClassRegistryC* registry = reader->get_class_registry();
    report_progress(0.0f);

    // Devices left by an earlier load (the viewer reloads into a running
    // player) are in use; the document's own copy of one is read, then let go.
    const int32_t devicesBefore = m_pDeviceSet->get_device_count();
    auto running_device = [this](const ClassIdentC& id, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (DeviceBaseC* d = m_pDeviceSet->get_device(i); d && d->get_class_id() == id)
                return true;
        return false;
    };

    // One entry per 0x1000 chunk read, folders included: the index that
    // file references in the document use.
    std::vector<FileHandleC*> handleTable;

    int32_t status = CHUNK_OK;
    while ((status = reader->next_chunk()) == CHUNK_OK) {
        const uint32_t id = reader->get_chunk_id();
        const uint32_t version = reader->get_chunk_version();
        int32_t result = CHUNK_OK;
        if (version <= DOC_VERSION) {
            switch (id) {
            case DOC_CHUNK_FILE: {
                uint32_t flags = 0;
                int32_t parent = -1;
                if (version != DOC_VERSION_NO_PARENT) {
                    zx::fields::read_u32(reader, &flags);
                    result = zx::fields::read_i32(reader, &parent);
                }
                FileHandleC* handle = nullptr;
                if (result == CHUNK_OK && (flags & DOC_FILE_FOLDER)) {
                    std::string name;
                    result = reader->read_text(name);
                    if (result == CHUNK_OK) {
                        handle = m_pFileList->add_folder(name.c_str(), nullptr);
                        handle->set_parent_id(parent);
                    }
                } else if (result == CHUNK_OK) {
                    ClassIdentC classId;
                    std::string className;
                    zx::fields::read_class_id(reader, &classId);
                    result = reader->read_text(className);
                    if (result == CHUNK_OK) {
                        SharedBlockC* object = nullptr;
                        switch (zx::create_of_kind(registry, classId, zx::ClassKindE::IMPORTABLE, &object)) {
                        case zx::CreateResultE::CREATED: {
                            auto* importable = static_cast<ImportableC*>(object);
                            result = importable->load(reader);
                            handle = m_pFileList->add_file(importable, nullptr);
                            handle->set_parent_id(parent);
                            break;
                        }
                        case zx::CreateResultE::MISSING:
                            reader->add_error_message(("- Load File: Importable " + className +
                                                       zx::format_class_id(classId) +
                                                       " cannot be created. Propably missing DLL.")
                                                          .c_str());
                            result = CHUNK_ERR_READ;
                            break;
                        case zx::CreateResultE::WRONG_KIND:
                            reader->add_error_message(("- Load File: Importable " + className +
                                                       zx::format_class_id(classId) +
                                                       " is not an importable class.")
                                                          .c_str());
                            result = CHUNK_ERR_READ;
                            break;
                        }
                    }
                }
                handleTable.push_back(handle);
                break;
            }
            case DOC_CHUNK_SCENE:
                result = m_pScene->load(reader);
                if (chunk_ok(result) && check_scene_rate(reader) != CHUNK_OK)
                    result = CHUNK_ERR_FORMAT;
                break;
            case DOC_CHUNK_MUSIC: {
                std::string name;
                result = reader->read_text(name);
                if (result == CHUNK_OK)
                    m_sMusicFileName = name;
                break;
            }
            case DOC_CHUNK_DEVICE: {
                ClassIdentC classId;
                std::string className;
                zx::fields::read_class_id(reader, &classId);
                result = reader->read_text(className);
                if (result != CHUNK_OK)
                    break;
                SharedBlockC* object = nullptr;
                switch (zx::create_of_kind(registry, classId, zx::ClassKindE::DEVICE, &object)) {
                case zx::CreateResultE::CREATED: {
                    auto* device = static_cast<DeviceBaseC*>(object);
                    result = device->load(reader);
                    if (running_device(classId, devicesBefore))
                        device->release(); // loaded again: the running one stays
                    else
                        m_pDeviceSet->register_interface(device);
                    break;
                }
                case zx::CreateResultE::MISSING:
                    reader->add_error_message(("- Device driver: Device driver " + className +
                                               zx::format_class_id(classId) +
                                               " cannot be created. Propably missing DLL.")
                                                  .c_str());
                    result = CHUNK_ERR_READ;
                    break;
                case zx::CreateResultE::WRONG_KIND:
                    reader->add_error_message(("- Device driver: Device driver " + className +
                                               zx::format_class_id(classId) + " is not a device driver class.")
                                                  .c_str());
                    result = CHUNK_ERR_READ;
                    break;
                }
                break;
            }
            default:
                break;
            }
        }
        reader->exit_chunk();
        const uint32_t size = reader->get_size();
        report_progress(size == 0 ? 0.0f
                                  : static_cast<float>(reader->get_position()) / static_cast<float>(size));
        if (!chunk_ok(result))
            return result;
    }
    if (status != CHUNK_END)
        return status;

    for (uint32_t i = 0; i < reader->get_file_patch_count(); ++i) {
        const uint32_t index = reader->get_file_patch_index(i);
        FileHandleC** reference = reader->get_file_patch_pointer(i);
        FileHandleC* handle = index < handleTable.size() ? handleTable[index] : nullptr;
        if (handle && reference)
            *reference = handle;
        else
            reader->add_error_message("Load Doc: FileHandle patching failed.");
    }

    if (m_pDeviceSet->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE))
        return CHUNK_OK;

    // A document without a device chunk plays on the built-in OpenGL device.
    zx::debug_printf("No default device driver.\n");
    SharedBlockC* object = nullptr;
    zx::create_of_kind(registry, CLASSID_OPENGL_DEVICE, zx::ClassKindE::DEVICE, &object);
    if (!object) {
        reader->add_error_message("Load Doc: Could not initialise graphics device.");
        return CHUNK_ERR_OPEN;
    }
    m_pDeviceSet->register_interface(static_cast<DeviceBaseC*>(object));
    return CHUNK_OK;
}
