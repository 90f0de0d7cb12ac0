// `build`: see document_build.h.
#include "toolkit/json/document_build.h"

#include <filesystem>
#include <map>

#include "builtin/image/jpg_image.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_to_image.h"
#include "classes/class_registry.h"
#include "device/device_base.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/importable.h"
#include "document/scene.h"
#include "foundation/chunk_fields.h"
#include "foundation/file_path.h"
#include "foundation/memory_chunk_writer.h"
#include "toolkit/common/tool_error.h"
#include "toolkit/common/whole_file.h"
#include "toolkit/json/block_ptr.h"
#include "toolkit/json/build_context.h"
#include "toolkit/json/byte_text.h"
#include "toolkit/json/class_lookup.h"
#include "toolkit/json/document_format.h"
#include "toolkit/json/object_io.h"
#include "toolkit/json/raw_chunks.h"
#include "toolkit/json/raw_json.h"
#include "toolkit/json/scene_json.h"
#include "toolkit/json/stand_in_classes.h"

namespace zx::tools {

namespace {

// Turns the document JSON into the bytes of a binary document. DocumentBuilderC first reads the
// JSON into live objects: text and raw chunks, then the file list, the devices and last the
// top-level scene, with file references resolved through the shared BuildContextC. Only when all
// of that has succeeded does it save the objects as chunks, in the order "chunk_order" gives and
// then in the usual one. A file's position in "files" is its index in m_rFiles and in the
// context's handles, and also its handle's id.
struct FileC {
    bool m_bFolder = false;
    uint32_t m_ui32Version = DOC_VERSION;
    uint32_t m_ui32Flags = 0;
    int32_t m_i32Parent = -1;
    std::string m_sFolderName;
    ClassChoiceC m_rClass;
    std::string m_sClassName;
    ImportableC* m_pImportable = nullptr; // owned by the file list
};

// One device chunk to write. It owns its driver object through m_pDevice, which makes the struct
// movable but not copyable, so entries are moved into m_rDevices.
struct DeviceC {
    ClassChoiceC m_rClass;
    std::string m_sClassName;
    uint32_t m_ui32Version = DOC_VERSION;
    BlockPtrT<DeviceBaseC> m_pDevice;
};

struct TopTextC {
    // Tells an absent text from an empty one: an empty "comment" still writes a chunk, a missing
    // one writes none.
    bool m_bPresent = false;
    std::string m_sText;
    uint32_t m_ui32Version = DOC_VERSION;
};

// A top-level chunk whose contents are passed on as bytes. It serves the editor chunk as well as
// the entries of "raw_chunks".
struct RawTopC {
    uint32_t m_ui32Id = 0;
    uint32_t m_ui32Version = 0;
    std::vector<uint8_t> m_rPayload;
};

// A text the document stores in a string field (at most 65535 bytes).
std::string field_text(const JsonNodeC& node)
{
    std::string text = node.as_text();
    // The limit counts bytes, not characters, so text with multi-byte characters reaches it
    // sooner. A longer text is refused rather than cut.
    if (text.size() > MAX_TEXT_LENGTH)
        node.fail("the text has " + std::to_string(text.size()) + " bytes; a document stores at most " +
                  std::to_string(MAX_TEXT_LENGTH));
    return text;
}

// Holds what one document is made of between reading and writing. An object serves a single
// build() call: the labels, files and devices it collects are not cleared, so a second call would
// mix two documents.
class DocumentBuilderC {
public:
    DocumentBuilderC(ClassRegistryC* registry, const BuildOptionsC& options)
        : m_pRegistry(registry), m_rOptions(options), m_rContext(registry), m_pList(new ImportListC())
    {
    }
    ~DocumentBuilderC()
    {
        // The scene refers to the file list's handles: it goes first.
        m_pScene.reset();
        m_pList.reset();
    }
    DocumentBuilderC(const DocumentBuilderC&) = delete;
    DocumentBuilderC& operator=(const DocumentBuilderC&) = delete;

    std::vector<uint8_t> build(const JsonNodeC& root);

private:
    void read_files(const JsonNodeC& files);
    void read_body(size_t index, const JsonNodeC& body);
    // The class of a file entry with a raw body, when the registry lacks it.
    std::optional<ClassIdentC> missing_class(const JsonNodeC& entry) const;
    void load_importable(ImportableC* importable, const std::vector<uint8_t>& body, const JsonNodeC& node,
                         const FileC& file);
    void build_jpg(JPGImageC* image, const JsonNodeC& body);
    void build_scene_to_image(SceneToImageC* image, const JsonNodeC& body);
    void read_devices(const JsonNodeC* devices);
    TopTextC read_text_chunk(const JsonNodeC& root, const char* key, const std::optional<JsonNodeC>& versions);
    void write(const JsonNodeC& root, MemoryChunkWriterC& writer);
    void write_file(size_t index, ChunkWriterC& writer);
    static void check(int32_t status, const char* what);

    ClassRegistryC* m_pRegistry;
    // Kept by reference, so the caller's options must outlive the builder.
    const BuildOptionsC& m_rOptions;
    BuildContextC m_rContext;
    BlockPtrT<ImportListC> m_pList;
    BlockPtrT<SceneC> m_pScene;
    // Entry i belongs to files[i]; read_body and write_file rely on that.
    std::vector<FileC> m_rFiles;
    std::vector<DeviceC> m_rDevices;
    TopTextC m_rComment;
    TopTextC m_rMusic;
    std::optional<RawTopC> m_rEditor;
    std::vector<RawTopC> m_rRaw;
    uint32_t m_ui32SceneVersion = DOC_VERSION;
};

// Turns a failed chunk status into a JsonErrorC. Writing has no JSON node to point at, so the
// message names the part being written instead.
void DocumentBuilderC::check(int32_t status, const char* what)
{
    if (!chunk_ok(status))
        throw JsonErrorC("", std::string("writing ") + what + " failed (status " + std::to_string(status) + ")");
}

// Works in three passes: labels, then one handle per entry, then bodies. Bodies come last because
// a scene or image may refer to any file of the list, also a later one, and needs that file's
// handle to exist.
void DocumentBuilderC::read_files(const JsonNodeC& files)
{
    const size_t count = files.array_size();
    // Labels first: references may point forward.
    for (size_t i = 0; i < count; ++i) {
        const JsonNodeC entry = files.item(i);
        if (!entry.is_object())
            entry.fail("expected an object");
        if (auto label = entry.find("label"))
            m_rContext.add_label(*label, int32_t(i));
    }
    std::vector<FileHandleC*> handles;
    for (size_t i = 0; i < count; ++i) {
        const JsonNodeC entry = files.item(i);
        FileC file;
        // The mere presence of "folder" makes the entry a folder; its value is the folder's name.
        file.m_bFolder = entry.has("folder");
        if (file.m_bFolder)
            entry.expect_object({"label", "folder", "parent", "flags", "version"});
        else
            entry.expect_object({"label", "class", "class_name", "parent", "flags", "version", "body"});
        if (auto version = entry.find("version")) {
            file.m_ui32Version = version->as_u32();
            if (file.m_ui32Version > DOC_VERSION)
                version->fail("the engine skips file chunks above version 65537; keep such chunks in \"raw_chunks\"");
        }
        const bool noParent = file.m_ui32Version == DOC_VERSION_NO_PARENT;
        if (noParent) {
            // write_file leaves flags and parent out of a chunk of this version, so values given
            // here would be lost without notice. A folder is refused as well, since the flag that
            // marks it could not be stored.
            for (const char* member : {"folder", "flags", "parent"})
                if (entry.has(member))
                    entry.at(member).fail("a file chunk of version 65536 has no folder, flags or parent");
        }
        file.m_ui32Flags = file.m_bFolder ? DOC_FILE_FOLDER : 0;
        if (auto flags = entry.find("flags")) {
            // Given flags replace the default as a whole, so they are checked against the kind of
            // entry: a folder with flags 0 fails, and so does a file with flags 1.
            file.m_ui32Flags = flags->as_u32();
            if (file.m_bFolder != ((file.m_ui32Flags & DOC_FILE_FOLDER) != 0))
                flags->fail(file.m_bFolder ? "a folder needs flag 1" : "flag 1 marks a folder; a file cannot have it");
        }
        if (auto parent = entry.find("parent")) {
            if (parent->is_string()) {
                // Only text goes through file_index here. The handles are set after this loop, so
                // file_count() is still 0 and file_index would refuse every number. A numeric
                // parent is taken as given, and a missing member leaves -1.
                file.m_i32Parent = m_rContext.file_index(*parent);
                // Looks at the JSON rather than at a handle, because the parent may stand later in
                // the list and have no handle yet.
                if (!files.item(size_t(file.m_i32Parent)).has("folder"))
                    parent->fail("the parent is not a folder");
            } else {
                file.m_i32Parent = parent->as_i32();
            }
        }
        FileHandleC* handle = nullptr;
        if (file.m_bFolder) {
            file.m_sFolderName = field_text(entry.at("folder"));
            handle = m_pList->add_folder(file.m_sFolderName.c_str(), nullptr);
        } else if (const std::optional<ClassIdentC> missing = missing_class(entry)) {
            // A class this registry lacks travels as its stored chunks.
            file.m_rClass.m_rId = *missing;
            // No descriptor can supply a name for this class, so without "class_name" the stored
            // name is empty.
            file.m_sClassName = entry.has("class_name") ? field_text(entry.at("class_name")) : "";
            file.m_pImportable = new StandInImportableC(*missing, file.m_sClassName);
            handle = m_pList->add_file(file.m_pImportable, nullptr);
        } else {
            file.m_rClass = resolve_class(entry, m_pRegistry);
            // A given "class_name" is what gets stored, even when the class was found by its
            // identifier. Otherwise the descriptor's name is used, or an empty text when it has
            // none.
            file.m_sClassName = entry.has("class_name") ? field_text(entry.at("class_name"))
                                                         : std::string(file.m_rClass.m_pDesc->get_name()
                                                                           ? file.m_rClass.m_pDesc->get_name()
                                                                           : "");
            file.m_pImportable = static_cast<ImportableC*>(
                create_class(entry, file.m_rClass, ClassKindE::IMPORTABLE, m_pRegistry));
            handle = m_pList->add_file(file.m_pImportable, nullptr);
        }
        // The id is the position in the array, the same number that labels map to and that
        // m_rFiles is indexed by.
        handle->set_id(int32_t(i));
        handle->set_parent_id(file.m_i32Parent);
        handles.push_back(handle);
        m_rFiles.push_back(file);
    }
    // Has to come before the bodies are read: file_count(), file() and handle_at() all answer from
    // this vector.
    m_rContext.set_handles(handles);
    for (size_t i = 0; i < count; ++i)
        if (auto body = files.item(i).find("body"))
            read_body(i, *body);
}

std::optional<ClassIdentC> DocumentBuilderC::missing_class(const JsonNodeC& entry) const
{
    const std::optional<JsonNodeC> id = entry.find("class");
    const std::optional<JsonNodeC> body = entry.find("body");
    // Only a body given as chunks or hex can be carried for an unknown class, since structured
    // members need code that knows the class. Other entries return nothing here, and resolve_class
    // then reports the class if it is unknown.
    if (!id || !body || !body->is_object() || !(body->has("chunks") || body->has("hex")))
        return std::nullopt;
    id->expect_array(2);
    const ClassIdentC classId(id->item(0).as_u32(), id->item(1).as_u32());
    if (m_pRegistry->find_classdesc(classId))
        return std::nullopt;
    return classId;
}

// Lets the class's own load read the raw body, then settles its file references. load_body reports
// them as pairs of a slot to fill and a file index; the slots are filled from the file list once
// the load has succeeded.
void DocumentBuilderC::load_importable(ImportableC* importable, const std::vector<uint8_t>& body,
                                       const JsonNodeC& node, const FileC& file)
{
    const BodyLoadC result =
        load_body(m_pRegistry, body, [importable](ChunkReaderC* reader) { return importable->load(reader); });
    if (!chunk_ok(result.m_i32Status)) {
        std::string message = "the class " + describe_class(file.m_rClass) + " cannot load this body (status " +
                              std::to_string(result.m_i32Status) + ")";
        for (const std::string& error : result.m_rErrors)
            message += "; " + error;
        node.fail(message);
    }
    for (const auto& [reference, index] : result.m_rPatches) {
        // With three files the indexes 0 to 2 pass and 3 fails.
        if (index >= uint32_t(m_rContext.file_count()))
            node.fail("the body refers to file " + std::to_string(index) + ", which does not exist");
        *reference = m_pList->get_file(int32_t(index));
    }
}

// Takes the picture's bytes from base64 text or from a file on disk, not from both, and hands them
// to the image with a name. With neither, the image gets a null pointer and size 0.
void DocumentBuilderC::build_jpg(JPGImageC* image, const JsonNodeC& body)
{
    body.expect_object({"file_name", "loaded", "data_base64", "source"});
    if (body.has("data_base64") && body.has("source"))
        body.at("source").fail("give either \"data_base64\" or \"source\", not both");
    std::string fileName;
    std::optional<std::vector<uint8_t>> data;
    if (auto base64 = body.find("data_base64")) {
        data = from_base64(base64->as_text());
        if (!data)
            base64->fail("expected base64 text");
    }
    if (auto source = body.find("source")) {
        // The caller decides through the options whether a document may read from disk at all; the
        // test comes before the path is used.
        if (!m_rOptions.m_bReadSources)
            source->fail("reading source files is not allowed here");
        const std::filesystem::path path = file_path(source->as_text());
        // The stored name defaults to the last part of the path: "art/sky.jpg" gives "sky.jpg". A
        // "file_name" member, read further down, replaces it.
        fileName = path_text(path.filename());
        // A relative path is joined to the base folder from the options; an absolute one is used
        // as it is.
        const std::filesystem::path full = path.is_absolute() ? path : file_path(m_rOptions.m_sBaseFolder) / path;
        // Recorded before the read, so the list also holds a file whose read then fails.
        if (m_rOptions.m_pSourcesRead)
            m_rOptions.m_pSourcesRead->push_back(path_text(full));
        try {
            data = read_file(path_text(full));
        } catch (const ToolErrorC& e) {
            // The file error is reported again at the node, so the user sees which JSON member
            // named the file.
            source->fail(e.what());
        }
    }
    if (auto name = body.find("file_name"))
        fileName = field_text(*name);
    // "loaded" is the stored flag, which the importer's load does not read:
    // whether the picture decodes decides.
    if (auto loaded = body.find("loaded"))
        loaded->as_bool();
    // set_file_data takes a 32-bit size; testing first keeps the cast below from cutting the
    // length.
    if (data && data->size() > UINT32_MAX - 64)
        body.fail("the picture is too large");
    std::string error;
    if (!image->set_file_data(fileName, data ? data->data() : nullptr, data ? uint32_t(data->size()) : 0, &error))
        body.fail("the picture cannot be decoded: " + error);
}

void DocumentBuilderC::build_scene_to_image(SceneToImageC* image, const JsonNodeC& body)
{
    body.expect_object({"name", "scene_file"});
    image->set_name_text(body.has("name") ? field_text(body.at("name")) : "");
    // A missing "scene_file" is treated like null: index -1, which gives the image a null file.
    const int32_t index = body.has("scene_file") ? m_rContext.file_index(body.at("scene_file")) : -1;
    image->set_file(index < 0 ? nullptr : m_pList->get_file(index));
}

void DocumentBuilderC::read_body(size_t index, const JsonNodeC& body)
{
    const FileC& file = m_rFiles[index];
    ImportableC* importable = file.m_pImportable;
    if (!body.is_object())
        body.fail("expected an object");
    if (auto* standIn = dynamic_cast<StandInImportableC*>(importable)) {
        body.expect_object({"hex", "chunks"});
        standIn->body().set_bytes(raw_chunk_body(body));
        return;
    }
    if (body.has("hex") || body.has("chunks")) {
        body.expect_object({"hex", "chunks"});
        load_importable(importable, raw_payload(body, 0), body, file);
        return;
    }
    const ClassIdentC id = file.m_rClass.m_rId;
    if (id == CLASSID_SCENE) {
        // The identifier alone does not prove the C++ type, because the registry decides what is
        // created for it; the cast does.
        auto* sceneImport = dynamic_cast<SceneImportC*>(importable);
        if (!sceneImport)
            body.fail("the class registered as " + describe_class(file.m_rClass) + " holds no scene");
        body.expect_object({"scene"});
        if (auto scene = body.find("scene"))
            build_scene(sceneImport->get_scene(), *scene, m_rContext);
    } else if (auto* jpg = dynamic_cast<JPGImageC*>(importable); jpg && id == CLASSID_JPG_IMAGE) {
        // Type and identifier both have to match here, as in the next branch. An object of this
        // type under another identifier ends in the raw-body error below.
        build_jpg(jpg, body);
    } else if (auto* image = dynamic_cast<SceneToImageC*>(importable); image && id == CLASSID_SCENE_TO_IMAGE) {
        build_scene_to_image(image, body);
    } else {
        body.fail("the class " + describe_class(file.m_rClass) + " takes a raw body: \"chunks\" or \"hex\"");
    }
}

// A null pointer means the member is missing and gives the document one OpenGL device. An empty
// array is different: the loop does not run and no device is written.
void DocumentBuilderC::read_devices(const JsonNodeC* devices)
{
    if (!devices) {
        DeviceC device;
        device.m_rClass.m_rId = CLASSID_OPENGL_DEVICE;
        device.m_rClass.m_pDesc = m_pRegistry->find_classdesc(CLASSID_OPENGL_DEVICE);
        if (!device.m_rClass.m_pDesc)
            throw JsonErrorC("devices", "no OpenGL device driver is registered; list the devices");
        device.m_sClassName = device.m_rClass.m_pDesc->get_name() ? device.m_rClass.m_pDesc->get_name() : "";
        SharedBlockC* object = nullptr;
        if (create_of_kind(m_pRegistry, CLASSID_OPENGL_DEVICE, ClassKindE::DEVICE, &object) != CreateResultE::CREATED)
            throw JsonErrorC("devices", "the OpenGL device driver cannot be created");
        // create_of_kind hands over a bare pointer; from here on m_pDevice releases the object,
        // also when a later step throws.
        device.m_pDevice.reset(static_cast<DeviceBaseC*>(object));
        m_rDevices.push_back(std::move(device));
        return;
    }
    for (size_t i = 0; i < devices->array_size(); ++i) {
        const JsonNodeC entry = devices->item(i);
        entry.expect_object({"class", "class_name", "version", "hex"});
        DeviceC device;
        device.m_rClass = resolve_class(entry, m_pRegistry);
        const char* descName = device.m_rClass.m_pDesc->get_name();
        device.m_sClassName = entry.has("class_name") ? field_text(entry.at("class_name")) : (descName ? descName : "");
        if (auto version = entry.find("version")) {
            device.m_ui32Version = version->as_u32();
            if (device.m_ui32Version > DOC_VERSION)
                version->fail("the engine skips device chunks above version 65537; keep such chunks in \"raw_chunks\"");
        }
        device.m_pDevice.reset(
            static_cast<DeviceBaseC*>(create_class(entry, device.m_rClass, ClassKindE::DEVICE, m_pRegistry)));
        if (auto hex = entry.find("hex")) {
            auto data = from_hex(hex->as_text());
            if (!data)
                hex->fail("expected an even number of hexadecimal digits");
            // The bytes are not copied to the output. The driver loads them into its own state,
            // and write() later asks it to save that state.
            DeviceBaseC* object = device.m_pDevice.get();
            const BodyLoadC result = load_body(m_pRegistry, *data, [object](ChunkReaderC* r) { return object->load(r); });
            if (!chunk_ok(result.m_i32Status))
                hex->fail("the device driver cannot load this data (status " + std::to_string(result.m_i32Status) + ")");
        }
        m_rDevices.push_back(std::move(device));
    }
}

// Reads one text and its version. The key serves twice, naming the text in the root and its
// version in "versions", so comment and music share this code. Without a version entry DOC_VERSION
// stays.
TopTextC DocumentBuilderC::read_text_chunk(const JsonNodeC& root, const char* key,
                                           const std::optional<JsonNodeC>& versions)
{
    TopTextC text;
    if (auto node = root.find(key)) {
        text.m_bPresent = true;
        text.m_sText = field_text(*node);
    }
    if (versions)
        if (auto version = versions->find(key))
            text.m_ui32Version = version->as_u32();
    return text;
}

// Writes one file chunk: flags and parent, then either the folder's name or the class identifier,
// class name and saved object. For DOC_VERSION_NO_PARENT the chunk starts directly with the class
// identifier; read_files has already refused folders of that version.
void DocumentBuilderC::write_file(size_t index, ChunkWriterC& writer)
{
    const FileC& file = m_rFiles[index];
    check(writer.start_chunk(DOC_CHUNK_FILE, file.m_ui32Version), "a file chunk");
    if (file.m_ui32Version != DOC_VERSION_NO_PARENT) {
        fields::write_u32(&writer, file.m_ui32Flags);
        check(fields::write_i32(&writer, file.m_i32Parent), "a file chunk");
    }
    if (file.m_bFolder) {
        check(write_stored_text(&writer, file.m_sFolderName, MAX_TEXT_LENGTH), "a folder");
    } else {
        fields::write_class_id(&writer, file.m_rClass.m_rId);
        check(write_stored_text(&writer, file.m_sClassName, MAX_TEXT_LENGTH), "a file chunk");
        check(file.m_pImportable->save(&writer), "a file");
    }
    check(writer.complete_chunk(), "a file chunk");
}

// Makes one list of chunk kinds, the JSON's own entries followed by the usual order, and walks it
// once. With two raw chunks and "chunk_order" ["files", "raw"], it writes the files and the first
// raw chunk, then comment, editor data, music, devices and scene, and last the second raw chunk.
void DocumentBuilderC::write(const JsonNodeC& root, MemoryChunkWriterC& writer)
{
    std::vector<std::string> order;
    std::optional<JsonNodeC> orderNode = root.find("chunk_order");
    if (orderNode)
        for (size_t i = 0; i < orderNode->array_size(); ++i)
            order.push_back(orderNode->item(i).as_text());
    // Entries below this index came from the JSON and fail when they cannot be met. Those from it
    // on are added here and are passed over quietly when nothing is left for them.
    const size_t given = order.size();
    // What was not placed goes in the usual order, at the end.
    for (const char* kind : {ORDER_COMMENT, ORDER_EDITOR, ORDER_MUSIC, ORDER_DEVICES, ORDER_FILES, ORDER_SCENE})
        order.emplace_back(kind);
    // ORDER_RAW places a single chunk, unlike ORDER_FILES and ORDER_DEVICES, so one entry per raw
    // chunk is added. Chunks the JSON already placed leave surplus entries, which the loop skips.
    for (size_t i = 0; i < m_rRaw.size(); ++i)
        order.emplace_back(ORDER_RAW);

    // A flag means that the kind has had its turn, not that a chunk was written: "comment" listed
    // twice fails even when the document has no comment.
    bool comment = false, editor = false, music = false, scene = false;
    // These only move forward, so devices, files and raw chunks keep their JSON order however they
    // are interleaved, and the n-th file chunk is still the file with index n.
    size_t nextDevice = 0, nextFile = 0, nextRaw = 0;
    const auto write_text_chunk = [&](uint32_t id, const TopTextC& text) {
        check(writer.start_chunk(id, text.m_ui32Version), "a top-level chunk");
        // Written whole: a text may hold NUL characters.
        check(write_stored_text(&writer, text.m_sText, MAX_TEXT_LENGTH), "a top-level text");
        check(writer.complete_chunk(), "a top-level chunk");
    };
    const auto write_raw = [&](const RawTopC& raw) {
        check(writer.start_chunk(raw.m_ui32Id, raw.m_ui32Version), "a raw chunk");
        // data() of an empty vector may be null, so nothing is passed to the writer; the chunk is
        // still opened and completed.
        if (!raw.m_rPayload.empty())
            check(writer.write(raw.m_rPayload.data(), uint32_t(raw.m_rPayload.size())), "a raw chunk");
        check(writer.complete_chunk(), "a raw chunk");
    };
    const auto write_device = [&](DeviceC& device) {
        check(writer.start_chunk(DOC_CHUNK_DEVICE, device.m_ui32Version), "a device chunk");
        fields::write_class_id(&writer, device.m_rClass.m_rId);
        check(write_stored_text(&writer, device.m_sClassName, MAX_TEXT_LENGTH), "a device chunk");
        check(device.m_pDevice->save(&writer), "a device");
        check(writer.complete_chunk(), "a device chunk");
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& kind = order[i];
        const bool explicitEntry = i < given;
        const auto fail_twice = [&]() {
            orderNode->item(i).fail("\"" + kind + "\" is placed twice");
        };
        if (kind == ORDER_COMMENT) {
            if (comment && explicitEntry)
                fail_twice();
            if (!comment && m_rComment.m_bPresent)
                write_text_chunk(DOC_CHUNK_COMMENT, m_rComment);
            comment = true;
        } else if (kind == ORDER_EDITOR) {
            if (editor && explicitEntry)
                fail_twice();
            if (!editor && m_rEditor)
                write_raw(*m_rEditor);
            editor = true;
        } else if (kind == ORDER_MUSIC) {
            if (music && explicitEntry)
                fail_twice();
            if (!music && m_rMusic.m_bPresent)
                write_text_chunk(DOC_CHUNK_MUSIC, m_rMusic);
            music = true;
        } else if (kind == ORDER_SCENE) {
            if (scene && explicitEntry)
                fail_twice();
            if (!scene && m_pScene) {
                check(writer.start_chunk(DOC_CHUNK_SCENE, m_ui32SceneVersion), "the scene chunk");
                check(m_pScene->save(&writer), "the scene");
                check(writer.complete_chunk(), "the scene chunk");
            }
            scene = true;
        } else if (kind == ORDER_DEVICE) {
            // This kind is not among those added above, so the entry came from the JSON and
            // orderNode is set. The same holds for ORDER_FILE and for unknown kinds.
            if (nextDevice >= m_rDevices.size())
                orderNode->item(i).fail("no device is left to place here");
            write_device(m_rDevices[nextDevice++]);
        } else if (kind == ORDER_DEVICES) {
            // Writes what single entries have left: with three devices, ["device", "scene",
            // "devices"] gives the first device, the scene, then the other two. A second "devices"
            // finds nothing and is no error.
            while (nextDevice < m_rDevices.size())
                write_device(m_rDevices[nextDevice++]);
        } else if (kind == ORDER_FILE) {
            if (nextFile >= m_rFiles.size())
                orderNode->item(i).fail("no file is left to place here");
            write_file(nextFile++, writer);
        } else if (kind == ORDER_FILES) {
            while (nextFile < m_rFiles.size())
                write_file(nextFile++, writer);
        } else if (kind == ORDER_RAW) {
            if (nextRaw >= m_rRaw.size()) {
                if (explicitEntry)
                    orderNode->item(i).fail("no raw chunk is left to place here");
                continue;
            }
            write_raw(m_rRaw[nextRaw++]);
        } else {
            orderNode->item(i).fail("unknown chunk kind \"" + kind +
                                    "\" (known: comment, editor_data, music, device, devices, file, files, scene, raw)");
        }
    }
}

// Reads the whole root before the writer opens, so bad input fails before output is begun. Files
// come before the scene because scene references are resolved through the context, which must have
// its handles by then.
std::vector<uint8_t> DocumentBuilderC::build(const JsonNodeC& root)
{
    root.expect_object({"format", "format_version", "comment", "editor_data", "music", "versions", "devices", "files",
                        "scene", "raw_chunks", "chunk_order"});
    if (auto format = root.find("format"))
        if (format->as_text() != JSON_FORMAT_NAME)
            format->fail(std::string("expected \"") + JSON_FORMAT_NAME + "\"");
    if (auto version = root.find("format_version"))
        if (version->as_i32() != JSON_FORMAT_VERSION)
            version->fail("format version " + std::to_string(version->as_i32()) + " is not supported (this is 1)");

    const std::optional<JsonNodeC> versions = root.find("versions");
    if (versions) {
        versions->expect_object({"comment", "music", "scene"});
        // "comment" is not in this list, so its version is stored as given, without an upper
        // limit.
        for (const char* key : {"music", "scene"})
            if (auto v = versions->find(key))
                if (v->as_u32() > DOC_VERSION)
                    v->fail("the engine skips this chunk above version 65537; keep it in \"raw_chunks\"");
        if (auto v = versions->find("scene"))
            m_ui32SceneVersion = v->as_u32();
    }
    m_rComment = read_text_chunk(root, "comment", versions);
    m_rMusic = read_text_chunk(root, "music", versions);
    if (auto editor = root.find("editor_data")) {
        editor->expect_object({"version", "hex", "chunks"});
        RawTopC raw;
        raw.m_ui32Id = DOC_CHUNK_EDITOR;
        // Editor data without a version gets DOC_VERSION; entries of "raw_chunks" have no such
        // default.
        raw.m_ui32Version = editor->has("version") ? editor->at("version").as_u32() : DOC_VERSION;
        raw.m_rPayload = raw_payload(*editor, 0);
        m_rEditor = std::move(raw);
    }
    if (auto raws = root.find("raw_chunks")) {
        for (size_t i = 0; i < raws->array_size(); ++i) {
            const JsonNodeC entry = raws->item(i);
            entry.expect_object({"id", "version", "hex", "chunks"});
            m_rRaw.push_back({entry.at("id").as_u32(), entry.at("version").as_u32(), raw_payload(entry, 0)});
        }
    }
    if (auto files = root.find("files"))
        read_files(*files);
    const std::optional<JsonNodeC> devices = root.find("devices");
    read_devices(devices ? &*devices : nullptr);
    if (auto scene = root.find("scene")) {
        // m_pScene owns the scene before it is filled, so a failure half-way still releases it.
        // Without a "scene" member it stays null and write() puts out no scene chunk.
        m_pScene.reset(new SceneC());
        build_scene(m_pScene.get(), *scene, m_rContext);
    }

    MemoryChunkWriterC writer;
    check(writer.open(), "the document");
    write(root, writer);
    // Closing can fail too, so its status is checked before the bytes are taken.
    check(writer.close(), "the document");
    return writer.take_data();
}

} // namespace

// Parses the text and runs one builder on it. The builder lives only for this call, so its file
// list, scene and devices are released whether the bytes are returned or an error is thrown.
std::vector<uint8_t> build_document(ClassRegistryC* registry, const std::string& jsonText,
                                    const BuildOptionsC& options)
{
    const JsonInT root = parse_json(jsonText);
    DocumentBuilderC builder(registry, options);
    return builder.build(JsonNodeC(root, ""));
}

} // namespace zx::tools
