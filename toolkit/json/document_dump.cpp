// `dump`: see document_dump.h.
#include "toolkit/json/document_dump.h"

#include <map>
#include <string>

#include "builtin/image/jpg_image.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_to_image.h"
#include "device/device_base.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/importable.h"
#include "foundation/chunk_status.h"
#include "player/player.h"
#include "toolkit/common/tool_error.h"
#include "toolkit/json/byte_text.h"
#include "toolkit/json/document_format.h"
#include "toolkit/json/object_io.h"
#include "toolkit/json/raw_chunks.h"
#include "toolkit/json/raw_json.h"
#include "toolkit/json/scene_json.h"

namespace zx::tools {

namespace {

// One top-level chunk as the engine treats it.
struct TopChunkC {
    RawChunkViewC m_rChunk;
    // Kinds are compared as pointers, here and in chunk_order, so this field must hold one of the
    // ORDER_ constants itself, never an equal text from elsewhere. A chunk that walk_top_level
    // does not recognise keeps the default and is dumped as raw bytes.
    const char* m_pKind = ORDER_RAW;
};

struct FileEntryC {
    RawChunkViewC m_rChunk;
    uint32_t m_ui32Flags = 0;
    // Flags and parent keep these defaults for chunks of version DOC_VERSION_NO_PARENT, which
    // store neither.
    int32_t m_i32Parent = -1;
    bool m_bFolder = false;
    std::string m_sFolderName;
    ClassIdentC m_rClass;
    std::string m_sClassName;
};

// The payload is exactly one text.
bool exact_text(const RawChunkViewC& chunk, std::string& text)
{
    ByteCursorC cursor(chunk.m_pData, chunk.m_ui32Size);
    // Bytes left after the text make this false. The caller then keeps the chunk as raw, so the
    // extra bytes are not lost from the dump.
    return cursor.read_text(text) && cursor.remaining() == 0;
}

// "JPG Image " body: name, loaded flag and, when loaded, the stored file, as
// the importer keeps them.
JsonOutT jpg_body_json(const JPGImageC& image)
{
    JsonOutT out = JsonOutT::object();
    out["file_name"] = image.get_file_name_text();
    out["loaded"] = image.is_loaded();
    // The data member is present only for a loaded image; a reader must look at "loaded" before
    // expecting it.
    if (image.is_loaded())
        out["data_base64"] = to_base64(image.get_file_data(), image.get_file_data_size());
    return out;
}

// Reads the head of a file chunk in stored order: flags and parent (unless the version has none),
// then either a folder name or two class id words and a class name. The importable's body after
// the head is not read here; file_json takes it from the loaded object. False means the chunk
// ended too early, and the entry may then be half filled.
bool parse_file_entry(const RawChunkViewC& chunk, FileEntryC& entry)
{
    entry.m_rChunk = chunk;
    ByteCursorC cursor(chunk.m_pData, chunk.m_ui32Size);
    if (chunk.m_ui32Version != DOC_VERSION_NO_PARENT &&
        (!cursor.read_u32(entry.m_ui32Flags) || !cursor.read_i32(entry.m_i32Parent)))
        return false;
    // Flags are still 0 when the version stores none, so such an entry is never taken as a folder.
    entry.m_bFolder = (entry.m_ui32Flags & DOC_FILE_FOLDER) != 0;
    if (entry.m_bFolder)
        return cursor.read_text(entry.m_sFolderName);
    uint32_t a = 0;
    uint32_t b = 0;
    if (!cursor.read_u32(a) || !cursor.read_u32(b) || !cursor.read_text(entry.m_sClassName))
        return false;
    entry.m_rClass = ClassIdentC(a, b);
    return true;
}

class DocumentDumperC {
public:
    // Both arguments are kept by reference and must outlive the dumper. One object serves one
    // dump() call, because walk_top_level and make_labels append to the vectors below and never
    // clear them.
    DocumentDumperC(PlayerC& player, const std::vector<uint8_t>& bytes) : m_rPlayer(player), m_rBytes(bytes) {}

    JsonOutT dump();

private:
    void walk_top_level();
    void make_labels();
    JsonOutT file_ref(FileHandleC* handle) const;
    JsonOutT file_json(size_t index);
    JsonOutT device_json(size_t index);
    JsonOutT chunk_order() const;

    PlayerC& m_rPlayer;
    const std::vector<uint8_t>& m_rBytes;
    std::vector<TopChunkC> m_rTop;
    // The position in this vector is the file's index in the player's file list; labels, parents
    // and handle ids all count on that. The devices below pair with the device set in the same
    // way.
    std::vector<FileEntryC> m_rFiles;
    std::vector<RawChunkViewC> m_rDevices;
    std::vector<std::string> m_rLabels;
    std::map<FileHandleC*, int32_t> m_rHandleIndex;
};

// Sorts the top-level chunks into kinds and collects the device and file chunks. The order of the
// tests matters: only the first well-formed comment and music chunk and the first editor chunk get
// their own kind, and later ones fall through to raw. Chunks with a version above DOC_VERSION also
// stay raw, except comment and editor chunks, whose version is not tested.
void DocumentDumperC::walk_top_level()
{
    bool comment = false;
    bool editor = false;
    bool music = false;
    int scenes = 0;
    // Without this return, the size minus the signature length at the end would wrap to a huge
    // unsigned number.
    if (m_rBytes.size() < DOCUMENT_SIGNATURE_LENGTH)
        return;
    const auto place = [&](const ChunkViewC& chunk) {
        TopChunkC top;
        top.m_rChunk = chunk;
        const uint32_t id = chunk.m_ui32Id;
        const uint32_t version = chunk.m_ui32Version;
        std::string text;
        const bool readable = version <= DOC_VERSION;
        if (id == DOC_CHUNK_COMMENT && !comment && exact_text(top.m_rChunk, text)) {
            comment = true;
            top.m_pKind = ORDER_COMMENT;
        } else if (id == DOC_CHUNK_EDITOR && !editor) {
            editor = true;
            top.m_pKind = ORDER_EDITOR;
        } else if (id == DOC_CHUNK_MUSIC && readable && !music && exact_text(top.m_rChunk, text)) {
            music = true;
            top.m_pKind = ORDER_MUSIC;
        } else if (id == DOC_CHUNK_DEVICE && readable) {
            top.m_pKind = ORDER_DEVICE;
            m_rDevices.push_back(top.m_rChunk);
        } else if (id == DOC_CHUNK_FILE && readable) {
            top.m_pKind = ORDER_FILE;
            FileEntryC entry;
            // An unreadable file chunk cannot just be skipped: each later file would move down one
            // index and no longer match its handle in the player's list.
            if (!parse_file_entry(top.m_rChunk, entry))
                throw ToolErrorC("file chunk " + std::to_string(m_rFiles.size()) + " cannot be read");
            m_rFiles.push_back(entry);
        } else if (id == DOC_CHUNK_SCENE && readable) {
            if (++scenes > 1)
                throw ToolErrorC("the document has more than one scene chunk; dump writes documents with one");
            top.m_pKind = ORDER_SCENE;
        }
        // Every chunk is recorded whatever its kind, so m_rTop holds the full stored order that
        // chunk_order writes out.
        m_rTop.push_back(top);
    };
    // The walk stops where the engine's does: at the first header that does
    // not fit.
    for_each_chunk(m_rBytes.data() + DOCUMENT_SIGNATURE_LENGTH, m_rBytes.size() - DOCUMENT_SIGNATURE_LENGTH, place);
}

// Gives every file a unique label, in list order, and maps each handle to its index for file_ref.
// It must run before anything that writes a reference. Folders use their stored name, other files
// the importable's file name, or the stored class name when that is null or empty.
void DocumentDumperC::make_labels()
{
    ImportListC* list = m_rPlayer.get_file_list();
    std::map<std::string, int> taken;
    for (size_t i = 0; i < m_rFiles.size(); ++i) {
        FileHandleC* handle = list->get_file(int32_t(i));
        m_rHandleIndex[handle] = int32_t(i);
        std::string base;
        if (m_rFiles[i].m_bFolder) {
            base = m_rFiles[i].m_sFolderName;
        } else {
            ImportableC* importable = handle ? handle->get_importable() : nullptr;
            const char* name = importable ? importable->get_file_name() : nullptr;
            base = name && *name ? name : m_rFiles[i].m_sClassName;
        }
        // With no name at all the index serves, as in "file 3" for the fourth entry.
        if (base.empty())
            base = "file " + std::to_string(i);
        std::string label = base;
        // Counts up until the label is free: three files named "a.jpg" become "a.jpg", "a.jpg #2"
        // and "a.jpg #3". A later file really named "a.jpg #2" finds that label taken and becomes
        // "a.jpg #2 #2".
        for (int n = 2; taken.count(label); ++n)
            label = base + " #" + std::to_string(n);
        taken[label] = 1;
        m_rLabels.push_back(label);
    }
}

// A null handle is a valid empty reference and becomes JSON null. A handle that make_labels did
// not see throws, since no label could stand for it.
JsonOutT DocumentDumperC::file_ref(FileHandleC* handle) const
{
    if (!handle)
        return nullptr;
    const auto it = m_rHandleIndex.find(handle);
    if (it == m_rHandleIndex.end())
        throw ToolErrorC("a reference points at a file outside the file list");
    return m_rLabels[size_t(it->second)];
}

JsonOutT DocumentDumperC::file_json(size_t index)
{
    const FileEntryC& entry = m_rFiles[index];
    JsonOutT out = JsonOutT::object();
    out["label"] = m_rLabels[index];
    if (entry.m_bFolder) {
        out["folder"] = entry.m_sFolderName;
    } else {
        out["class"] = JsonOutT::array({entry.m_rClass.get_a(), entry.m_rClass.get_b()});
        out["class_name"] = entry.m_sClassName;
    }
    if (entry.m_rChunk.m_ui32Version != DOC_VERSION_NO_PARENT) {
        // The parent is written as a label only if its index falls inside the list and names a
        // folder. Other values stay plain numbers, so they survive unchanged: 2 becomes "Images"
        // if files[2] is a folder with that label, while -1 stays -1.
        const bool folderParent = entry.m_i32Parent >= 0 && size_t(entry.m_i32Parent) < m_rFiles.size() &&
                                  m_rFiles[size_t(entry.m_i32Parent)].m_bFolder;
        out["parent"] = folderParent ? JsonOutT(m_rLabels[size_t(entry.m_i32Parent)]) : JsonOutT(entry.m_i32Parent);
        out["flags"] = entry.m_ui32Flags;
    }
    out["version"] = entry.m_rChunk.m_ui32Version;
    // A folder has no importable and so no body; going on would end in the throw below.
    if (entry.m_bFolder)
        return out;

    FileHandleC* handle = m_rPlayer.get_file_list()->get_file(int32_t(index));
    ImportableC* importable = handle ? handle->get_importable() : nullptr;
    if (!importable)
        throw ToolErrorC("files[" + std::to_string(index) + "] has no importable");
    const ClassIdentC id = importable->get_class_id();
    // Both the C++ type and the class id must match. An object that passes the cast but reports
    // another id goes to the last branch and is written through its own save, so nothing its class
    // adds is dropped.
    if (auto* image = dynamic_cast<JPGImageC*>(importable); image && id == CLASSID_JPG_IMAGE) {
        out["body"] = jpg_body_json(*image);
    } else if (auto* sceneImport = dynamic_cast<SceneImportC*>(importable); sceneImport && id == CLASSID_SCENE) {
        JsonOutT b = JsonOutT::object();
        b["scene"] = dump_scene(sceneImport->get_scene(), m_rPlayer.get_class_registry(),
                                [this](FileHandleC* h) { return file_ref(h); });
        out["body"] = std::move(b);
    } else if (auto* rendered = dynamic_cast<SceneToImageC*>(importable); rendered && id == CLASSID_SCENE_TO_IMAGE) {
        JsonOutT b = JsonOutT::object();
        b["name"] = rendered->get_name_text();
        b["scene_file"] = file_ref(rendered->get_file());
        out["body"] = std::move(b);
    } else {
        // Classes without a JSON shape: the body their own save writes.
        std::vector<uint8_t> body;
        if (!save_body([&](ChunkWriterC* w) { return importable->save(w); }, body))
            throw ToolErrorC("files[" + std::to_string(index) + "]: the importable could not be saved");
        out["body"] = raw_body_json(body);
    }
    return out;
}

JsonOutT DocumentDumperC::device_json(size_t index)
{
    // The class ids and name come from the stored chunk, while the data after them comes from the
    // live device's save. The index must mean the same device in both, which dump() checks by
    // count before calling this.
    ByteCursorC cursor(m_rDevices[index].m_pData, m_rDevices[index].m_ui32Size);
    uint32_t a = 0, b = 0;
    std::string name;
    if (!cursor.read_u32(a) || !cursor.read_u32(b) || !cursor.read_text(name))
        throw ToolErrorC("device chunk " + std::to_string(index) + " cannot be read");
    DeviceBaseC* device = m_rPlayer.get_device_set()->get_device(int32_t(index));
    std::vector<uint8_t> data;
    if (!device || !save_body([&](ChunkWriterC* w) { return device->save(w); }, data))
        throw ToolErrorC("device " + std::to_string(index) + " could not be saved");
    JsonOutT out = JsonOutT::object();
    out["class"] = JsonOutT::array({a, b});
    out["class_name"] = name;
    out["version"] = m_rDevices[index].m_ui32Version;
    // A device that saves no data gets no "hex" member at all.
    if (!data.empty())
        out["hex"] = to_hex(data.data(), data.size());
    return out;
}

JsonOutT DocumentDumperC::chunk_order() const
{
    // Devices and files in one run each are written as one "devices" /
    // "files" entry; otherwise one entry per chunk.
    const auto one_run = [&](const char* kind) {
        int runs = 0;
        const char* previous = nullptr;
        for (const TopChunkC& t : m_rTop) {
            // A run begins where this kind follows a different one. Having no chunk of the kind
            // also counts as one run, which does no harm.
            if (t.m_pKind == kind && previous != kind)
                ++runs;
            previous = t.m_pKind;
        }
        return runs <= 1;
    };
    // Each kind is judged by itself. The order device, file, file, raw, file has one device run
    // but two file runs, so it gives "devices", "file", "file", "raw", "file". Collapsing the
    // files there would lose the place of the raw chunk between them.
    const bool deviceRun = one_run(ORDER_DEVICE);
    const bool fileRun = one_run(ORDER_FILE);
    JsonOutT order = JsonOutT::array();
    const char* previous = nullptr;
    for (const TopChunkC& t : m_rTop) {
        const char* kind = t.m_pKind;
        if (kind == ORDER_DEVICE && deviceRun) {
            if (previous != ORDER_DEVICE)
                order.push_back(ORDER_DEVICES);
        } else if (kind == ORDER_FILE && fileRun) {
            if (previous != ORDER_FILE)
                order.push_back(ORDER_FILES);
        } else {
            order.push_back(kind);
        }
        previous = kind;
    }
    return order;
}

JsonOutT DocumentDumperC::dump()
{
    // The walk comes first because the two count checks below compare its results with what the
    // engine loaded. Once the counts agree, index i can be used on both sides.
    walk_top_level();
    ImportListC* list = m_rPlayer.get_file_list();
    DeviceSetC* devices = m_rPlayer.get_device_set();
    if (!list || list->get_file_count() != int32_t(m_rFiles.size()))
        throw ToolErrorC("the file list does not match the document's file chunks");
    if (!devices || devices->get_device_count() != int32_t(m_rDevices.size()))
        throw ToolErrorC("the device set does not match the document's device chunks");
    // References are written as handle ids: the position among the file chunks.
    for (int32_t i = 0; i < list->get_file_count(); ++i)
        list->get_file(i)->set_id(i);
    make_labels();

    JsonOutT out = JsonOutT::object();
    out["format"] = JSON_FORMAT_NAME;
    out["format_version"] = JSON_FORMAT_VERSION;
    JsonOutT versions = JsonOutT::object();
    JsonOutT raw = JsonOutT::array();
    for (const TopChunkC& t : m_rTop) {
        std::string text;
        if (t.m_pKind == ORDER_COMMENT) {
            // The result can be ignored: walk_top_level gave the chunk this kind only after the
            // same call had succeeded.
            exact_text(t.m_rChunk, text);
            out["comment"] = text;
            versions["comment"] = t.m_rChunk.m_ui32Version;
        } else if (t.m_pKind == ORDER_EDITOR) {
            JsonOutT editor = JsonOutT::object();
            editor["version"] = t.m_rChunk.m_ui32Version;
            editor["hex"] = to_hex(t.m_rChunk.m_pData, t.m_rChunk.m_ui32Size);
            out["editor_data"] = std::move(editor);
        } else if (t.m_pKind == ORDER_MUSIC) {
            exact_text(t.m_rChunk, text);
            out["music"] = text;
            versions["music"] = t.m_rChunk.m_ui32Version;
        } else if (t.m_pKind == ORDER_SCENE) {
            versions["scene"] = t.m_rChunk.m_ui32Version;
        } else if (t.m_pKind == ORDER_RAW) {
            // Raw chunks are listed in document order, so the nth item here belongs to the nth
            // "raw" entry in "chunk_order".
            raw.push_back(raw_chunk_json(t.m_rChunk));
        }
    }
    if (!versions.empty())
        out["versions"] = std::move(versions);
    JsonOutT deviceList = JsonOutT::array();
    for (size_t i = 0; i < m_rDevices.size(); ++i)
        deviceList.push_back(device_json(i));
    // Written even when empty, because `build` gives a document without this member a default
    // device driver.
    out["devices"] = std::move(deviceList);
    JsonOutT files = JsonOutT::array();
    for (size_t i = 0; i < m_rFiles.size(); ++i)
        files.push_back(file_json(i));
    out["files"] = std::move(files);
    // At most one chunk matches, since the walk throws on a second scene. Without a scene chunk
    // the "scene" member is left out, even if the player holds a scene object.
    for (const TopChunkC& t : m_rTop)
        if (t.m_pKind == ORDER_SCENE)
            out["scene"] = dump_scene(m_rPlayer.get_scene(), m_rPlayer.get_class_registry(),
                                      [this](FileHandleC* h) { return file_ref(h); });
    if (!raw.empty())
        out["raw_chunks"] = std::move(raw);
    out["chunk_order"] = chunk_order();
    return out;
}

} // namespace

JsonOutT dump_document(PlayerC& player, const std::vector<uint8_t>& bytes)
{
    return DocumentDumperC(player, bytes).dump();
}

} // namespace zx::tools
