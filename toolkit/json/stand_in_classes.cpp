// Stand-ins for missing classes: see stand_in_classes.h.
#include "toolkit/json/stand_in_classes.h"

#include <set>

#include "classes/class_registry.h"
#include "document/document_ids.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "toolkit/json/document_format.h"
#include "toolkit/json/raw_chunks.h"

namespace zx::tools {

namespace {

// Class id and stored name at the start of a payload; the rest is the body.
bool read_class(ByteCursorC& cursor, ClassIdentC& id, std::string& name)
{
    uint32_t a = 0;
    uint32_t b = 0;
    // The reads stop at the first one that fails, and id is only set once all three have
    // succeeded, so a caller must not use id or name after false. After true the cursor stands on
    // the first byte of the body, which scan_file relies on to go on into a scene.
    if (!cursor.read_u32(a) || !cursor.read_u32(b) || !cursor.read_text(name))
        return false;
    id = ClassIdentC(a, b);
    return true;
}

// Gathers the classes the registry does not know, in the order the document first names them. Both
// scans end in note(), which alone decides what is kept; take() then hands over the list.
class MissingFinderC {
public:
    explicit MissingFinderC(ClassRegistryC* registry) : m_pRegistry(registry) {}

    void note(const ClassIdentC& id, const std::string& name, ClassKindE kind)
    {
        if (m_pRegistry->find_classdesc(id))
            return;
        // The insert reports true only for an id not met before, so the name and kind of the first
        // mention win. If an id turns up first as an effect and later as a file entry, one EFFECT
        // record remains and the second mention changes nothing.
        if (m_rSeen.insert({id.get_a(), id.get_b()}).second)
            m_rFound.push_back({id, name, kind});
    }

    // Every layer's effects, whatever the chunk versions: a stand-in the
    // engine never asks for does no harm.
    void scan_scene(const uint8_t* data, size_t size)
    {
        std::vector<RawChunkViewC> chunks;
        // A scene that does not split into chunks adds nothing, while below a layer that does not
        // split is skipped alone and the layers after it are still scanned.
        if (!parse_chunks(data, size, chunks))
            return;
        for (const RawChunkViewC& layer : chunks) {
            std::vector<RawChunkViewC> parts;
            if (layer.m_ui32Id != SCENE_CHUNK_LAYER || !parse_chunks(layer.m_pData, layer.m_ui32Size, parts))
                continue;
            for (const RawChunkViewC& effect : parts) {
                if (effect.m_ui32Id != LAYER_CHUNK_EFFECT)
                    continue;
                ByteCursorC cursor(effect.m_pData, effect.m_ui32Size);
                ClassIdentC id;
                std::string name;
                if (read_class(cursor, id, name))
                    note(id, name, ClassKindE::EFFECT);
            }
        }
    }

    void scan_file(const RawChunkViewC& chunk)
    {
        ByteCursorC cursor(chunk.m_pData, chunk.m_ui32Size);
        uint32_t flags = 0;
        int32_t parent = 0;
        // Entries of version DOC_VERSION_NO_PARENT start directly with the class id; others put
        // two 32-bit words, flags and parent, before it, so the class id is then read from byte 8.
        // Without those words flags keeps its 0 and the entry is never taken for a folder.
        if (chunk.m_ui32Version != DOC_VERSION_NO_PARENT && (!cursor.read_u32(flags) || !cursor.read_i32(parent)))
            return;
        ClassIdentC id;
        std::string name;
        // The folder test comes first, so the content of a folder entry is never read as a class.
        if ((flags & DOC_FILE_FOLDER) || !read_class(cursor, id, name))
            return;
        note(id, name, ClassKindE::IMPORTABLE);
        std::vector<RawChunkViewC> body;
        // read_class has moved the cursor past the name, so position() and remaining() cover just
        // the body of the scene file.
        if (id == CLASSID_SCENE && parse_chunks(cursor.position(), cursor.remaining(), body))
            for (const RawChunkViewC& part : body)
                if (part.m_ui32Id == SCENE_IMPORT_CHUNK_SCENE)
                    scan_scene(part.m_pData, part.m_ui32Size);
    }

    // Empties the list but not m_rSeen, so ids already noted would not be listed again by later
    // scans. Meant as the last call on a finder.
    std::vector<MissingClassC> take() { return std::move(m_rFound); }

private:
    ClassRegistryC* m_pRegistry;
    std::set<std::pair<uint32_t, uint32_t>> m_rSeen;
    std::vector<MissingClassC> m_rFound;
};

class StandInDescC : public PluginClass::ClassDescC {
public:
    // Keeps its own copy of the record, so the caller's list may go away; the pointer from
    // get_name() is good only as long as this descriptor.
    explicit StandInDescC(MissingClassC missing) : m_rMissing(std::move(missing)) {}

    SharedBlockC* create() override
    {
        // The kind picks the C++ type here and also the answers of get_class_type() and
        // get_super_class_id(); the three must stay in step.
        if (m_rMissing.m_eKind == ClassKindE::EFFECT)
            return new StandInEffectC(m_rMissing.m_rId, m_rMissing.m_sName);
        return new StandInImportableC(m_rMissing.m_rId, m_rMissing.m_sName);
    }
    int32_t get_class_type() override { return m_rMissing.m_eKind == ClassKindE::EFFECT ? 1 : 2; }
    ClassIdentC get_class_id() override { return m_rMissing.m_rId; }
    FamilyIdentC get_super_class_id() override
    {
        return FamilyIdentC(m_rMissing.m_eKind == ClassKindE::EFFECT ? FAMILY_EFFECT : FAMILY_IMPORTABLE);
    }
    const char* get_name() override { return m_rMissing.m_sName.c_str(); }
    const char* get_description() override { return "stand-in for a class that is not available"; }
    const char* get_author() override { return ""; }
    const char* get_rights_notice() override { return ""; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    const ClassIdentC* get_required_device(int32_t) override { return nullptr; }

private:
    MissingClassC m_rMissing;
};

} // namespace

int32_t StoredBodyC::load(ChunkReaderC* reader)
{
    // Cleared first, so a second load replaces the body and does not append to it. If a later
    // chunk fails, the chunks read before it stay in m_rBytes.
    m_rBytes.clear();
    for (;;) {
        int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            return CHUNK_OK;
        if (status != CHUNK_OK)
            return status;
        std::vector<uint8_t> payload(reader->get_chunk_size());
        // A chunk without payload skips the read but is still stored below, since its header alone
        // carries an id and version.
        if (!payload.empty()) {
            status = reader->read(payload.data(), uint32_t(payload.size()));
            if (status != CHUNK_OK)
                return status;
        }
        // Must run before exit_chunk, while the reader still answers for this chunk. The payload
        // goes in as raw bytes, so chunks nested in it are kept without being interpreted.
        put_chunk(m_rBytes, reader->get_chunk_id(), reader->get_chunk_version(), payload);
        status = reader->exit_chunk();
        if (!chunk_ok(status))
            return status;
    }
}

int32_t StoredBodyC::save(ChunkWriterC* writer) const
{
    if (m_rBytes.empty())
        return CHUNK_OK;
    // The bytes already contain their chunk headers, so they are written as they are; opening a
    // chunk around them would add a level that load() did not see.
    return writer->write(m_rBytes.data(), uint32_t(m_rBytes.size()));
}

StandInEffectC::StandInEffectC(const ClassIdentC& id, std::string className)
    : m_rId(id), m_sClassName(std::move(className))
{
}

StandInEffectC::StandInEffectC(EditableBlockC* liveObject, const ClassIdentC& id, std::string className)
    : EffectC(liveObject), m_rId(id), m_sClassName(std::move(className))
{
}

// The new object gets the class id and name but an empty body; the same holds for create_for_undo,
// and copy() or restore() brings the body over.
StandInEffectC* StandInEffectC::create() { return new StandInEffectC(m_rId, m_sClassName); }

EditableBlockC* StandInEffectC::create_for_undo(EditableBlockC* liveObject)
{
    return new StandInEffectC(liveObject, m_rId, m_sClassName);
}

void StandInEffectC::copy(EditableBlockC* other)
{
    EffectC::copy(other);
    // The cast gives null for an object of another type, and the body is then left as it was.
    // Class id and name are not copied; they stay as constructed.
    if (auto* from = dynamic_cast<StandInEffectC*>(other))
        m_rBody = from->m_rBody;
}

void StandInEffectC::restore(EditableBlockC* other)
{
    EffectC::restore(other);
    if (auto* from = dynamic_cast<StandInEffectC*>(other))
        m_rBody = from->m_rBody;
}

// Only the body is written; the class id and name are not part of these bytes.
int32_t StandInEffectC::save(ChunkWriterC* writer) { return m_rBody.save(writer); }
int32_t StandInEffectC::load(ChunkReaderC* reader) { return m_rBody.load(reader); }

StandInImportableC::StandInImportableC(const ClassIdentC& id, std::string className)
    : m_rId(id), m_sClassName(std::move(className))
{
}

StandInImportableC::StandInImportableC(EditableBlockC* liveObject, const ClassIdentC& id, std::string className)
    : ImportableC(liveObject), m_rId(id), m_sClassName(std::move(className))
{
}

StandInImportableC* StandInImportableC::create() { return new StandInImportableC(m_rId, m_sClassName); }

EditableBlockC* StandInImportableC::create_for_undo(EditableBlockC* liveObject)
{
    return new StandInImportableC(liveObject, m_rId, m_sClassName);
}

void StandInImportableC::copy(EditableBlockC* other)
{
    if (auto* from = dynamic_cast<StandInImportableC*>(other))
        m_rBody = from->m_rBody;
}

void StandInImportableC::restore(EditableBlockC* other) { copy(other); }

int32_t StandInImportableC::save(ChunkWriterC* writer) { return m_rBody.save(writer); }
int32_t StandInImportableC::load(ChunkReaderC* reader) { return m_rBody.load(reader); }

std::vector<MissingClassC> find_missing_classes(ClassRegistryC* registry, const std::vector<uint8_t>& document)
{
    MissingFinderC finder(registry);
    // Also guards the subtraction below: sizes are unsigned, so a document shorter than the
    // signature would wrap round to a huge length.
    if (document.size() < DOCUMENT_SIGNATURE_LENGTH)
        return {};
    // The top level stops where the engine's walk does: at the first
    // header that does not fit.
    for_each_chunk(document.data() + DOCUMENT_SIGNATURE_LENGTH, document.size() - DOCUMENT_SIGNATURE_LENGTH,
                   [&](const ChunkViewC& chunk) {
                       if (chunk.m_ui32Id == DOC_CHUNK_FILE)
                           finder.scan_file(chunk);
                       else if (chunk.m_ui32Id == DOC_CHUNK_SCENE)
                           finder.scan_scene(chunk.m_pData, chunk.m_ui32Size);
                   });
    return finder.take();
}

StandInClassesC::StandInClassesC() = default;
StandInClassesC::~StandInClassesC() = default;

void StandInClassesC::add(ClassRegistryC* registry, const std::vector<MissingClassC>& classes)
{
    for (const MissingClassC& missing : classes) {
        // Looked up again for each entry, not once for the list, so a class registered since the
        // list was made keeps its own descriptor.
        if (registry->find_classdesc(missing.m_rId))
            continue;
        // The descriptor is stored before its raw pointer is registered. The vector holds owning
        // pointers, so when it grows the descriptors themselves do not move and the pointers given
        // to the registry stay valid.
        m_rDescs.push_back(std::make_unique<StandInDescC>(missing));
        registry->register_library_class(m_rDescs.back().get(), "<stand-in>");
    }
}

} // namespace zx::tools
