// Fixtures for document and loading tests: see document_fixtures.h.
#include "tests/support/document_fixtures.h"

#include "builtin/scene/scene_plugin.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/scene.h"
#include "foundation/chunk_reader.h"
#include "foundation/memory_chunk_reader.h"
#include "tests/support/null_device.h"

namespace zxtest {

const ClassIdentC RecordingEffectC::CLASS_ID{0x7E57, 1};
const ClassIdentC NamedImportableC::CLASS_ID{0x7E57, 2};

// An undo copy goes without a line, so "~A" in the record stands for the end of a live effect.
RecordingEffectC::~RecordingEffectC()
{
    if (!is_undo_copy())
        record_call("~" + m_sName);
}

int32_t RecordingEffectC::save(ChunkWriterC* writer)
{
    writer->start_chunk(0x1000, 1);
    const int32_t status = EffectC::save(writer);
    // The chunk is completed even when the base part failed to save, which keeps start and
    // complete paired; the base part's status is still what the caller gets.
    writer->complete_chunk();
    return status;
}

// The loop leaves only through a status other than CHUNK_OK. A complete load therefore returns
// what next_chunk reports when no chunk is left, and callers must not expect CHUNK_OK itself.
int32_t RecordingEffectC::load(ChunkReaderC* reader)
{
    for (;;) {
        int32_t status = reader->next_chunk();
        if (status != CHUNK_OK)
            return status;
        // A chunk with another id or version leaves this at CHUNK_OK, so it is stepped over and
        // not treated as an error.
        int32_t result = CHUNK_OK;
        if (reader->get_chunk_id() == 0x1000 && reader->get_chunk_version() == 1)
            result = EffectC::load(reader);
        // The chunk is left before either status is judged, so enter and exit stay paired when the
        // body fails to load. The body's failure is returned ahead of one from the exit.
        status = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(status))
            return status;
    }
}

void RecordingEffectC::initialize(uint32_t reason, DeviceSetC*, FrameTimeC*)
{
    record_call("init " + m_sName + " " + std::to_string(reason));
}

void RecordingEffectC::render(int32_t time, DeviceSetC*, FrameTimeC*)
{
    record_call("render " + m_sName + " " + std::to_string(time));
}

// Unlike the effect, this records each destruction: create_for_undo makes an ordinary object here,
// so a discarded undo copy adds a "~file" line too, with whatever name copy gave it.
NamedImportableC::~NamedImportableC() { record_call("~file " + m_sName); }

int32_t NamedImportableC::save(ChunkWriterC* writer)
{
    writer->start_chunk(0x1000, 1);
    const int32_t status = writer->write_text(m_sName.c_str());
    writer->complete_chunk();
    return status;
}

int32_t NamedImportableC::load(ChunkReaderC* reader)
{
    for (;;) {
        int32_t status = reader->next_chunk();
        if (status != CHUNK_OK)
            return status;
        int32_t result = CHUNK_OK;
        // The version is not looked at here, unlike in RecordingEffectC::load, so a name chunk of
        // another version is read as well.
        if (reader->get_chunk_id() == 0x1000)
            result = reader->read_text(m_sName);
        status = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(status))
            return status;
    }
}

void NamedImportableC::initialize(uint32_t reason, DeviceSetC*, FrameTimeC*)
{
    record_call("init file " + m_sName + " " + std::to_string(reason));
}

namespace {

// One descriptor template serves both test classes. T needs a default constructor and must convert
// to SharedBlockC, since create hands out a bare new T.
template <class T>
class TestDescC : public PluginClass::ClassDescC {
public:
    TestDescC(ClassIdentC id, uint32_t family, const char* name, int32_t type)
        : m_rId(id), m_ui32Family(family), m_pName(name), m_i32Type(type)
    {
    }
    SharedBlockC* create() override { return new T(); }
    int32_t get_class_type() override { return m_i32Type; }
    ClassIdentC get_class_id() override { return m_rId; }
    FamilyIdentC get_super_class_id() override { return m_ui32Family; }
    const char* get_name() override { return m_pName; }
    const char* get_description() override { return m_pName; }
    const char* get_author() override { return "tests"; }
    const char* get_rights_notice() override { return ""; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    // The index is ignored: with a required count of 0 there is no entry to give, and the null
    // class id stands in for one.
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }

private:
    ClassIdentC m_rId;
    uint32_t m_ui32Family;
    // The pointer is kept, not the text, so the name must outlive the descriptor; the string
    // literals passed below do.
    const char* m_pName;
    int32_t m_i32Type;
};

} // namespace

PluginClass::ClassDescC* recording_effect_desc()
{
    // Static, so the pointer given to a registry stays valid after this call and each registry in
    // the process gets the same descriptor.
    static TestDescC<RecordingEffectC> s_rDesc(RecordingEffectC::CLASS_ID, FAMILY_EFFECT, "Recording Effect", 1);
    return &s_rDesc;
}

PluginClass::ClassDescC* named_importable_desc()
{
    static TestDescC<NamedImportableC> s_rDesc(NamedImportableC::CLASS_ID, FAMILY_IMPORTABLE, "Named File", 2);
    return &s_rDesc;
}

void register_test_classes(ClassRegistryC& registry)
{
    registry.register_class(recording_effect_desc());
    registry.register_class(named_importable_desc());
    registry.register_class(null_device_desc());
    for (int32_t i = 0; i < zx::scene_plugin_class_count(); ++i)
        registry.register_class(zx::scene_plugin_class(i));
}

// Releases the undo copies first, then the removed objects. m_rDiscardable is left alone because
// it also lists the blocks in m_rOwned, and releasing through both would release those twice.
RecorderC::~RecorderC()
{
    for (EditableBlockC* b : m_rRestore)
        b->release();
    for (EditableBlockC* b : m_rOwned)
        b->release();
}

void RecorderC::add_discardable_data(EditableBlockC* block, int32_t kind)
{
    // Each call is noted here, with a null block or another kind too, so tests can check what was
    // reported. Only a non-null block of kind UNDO_REMOVED also enters m_rOwned and is released at
    // the end.
    m_rDiscardable.emplace_back(block, kind);
    if (kind == UNDO_REMOVED && block)
        m_rOwned.push_back(block);
}

// Must be matched by an end(). Pairs may nest, and whatever is written between them becomes the
// body of the innermost open chunk.
DocBuilderC& DocBuilderC::begin(uint32_t id, uint32_t version)
{
    m_rWriter.start_chunk(id, version);
    return *this;
}

DocBuilderC& DocBuilderC::end()
{
    m_rWriter.complete_chunk();
    return *this;
}

DocBuilderC& DocBuilderC::u32(uint32_t v)
{
    // Passes the four bytes as they lie in memory, so their order is the host's; i32 comes through
    // here as well, with -1 passed as 0xFFFFFFFF.
    m_rWriter.write(&v, 4);
    return *this;
}

DocBuilderC& DocBuilderC::f32(float v)
{
    m_rWriter.write(&v, 4);
    return *this;
}

DocBuilderC& DocBuilderC::text(const std::string& s)
{
    // The bytes as given: fixtures may hold NULs.
    write_stored_text(&m_rWriter, s, 0xFFFF);
    return *this;
}

DocBuilderC& DocBuilderC::bytes(const void* data, uint32_t count)
{
    m_rWriter.write(data, count);
    return *this;
}

// The last call on a builder: the writer is closed before its data is taken, and each begin must
// have had its end by then.
std::vector<uint8_t> DocBuilderC::finish()
{
    m_rWriter.close();
    return m_rWriter.take_data();
}

std::vector<uint8_t> save_wrapped(EditableBlockC* object)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    // The status of save is not passed on; a test that needs it has to call save itself.
    object->save(doc.writer());
    doc.end();
    return doc.finish();
}

int32_t load_wrapped(const std::vector<uint8_t>& data, EditableBlockC* object, ClassRegistryC* registry,
                     std::vector<std::string>* errors)
{
    MemoryChunkReaderC reader(registry);
    int32_t status = reader.open_memory(data.data(), static_cast<uint32_t>(data.size()), DOCUMENT_SIGNATURE,
                                        DOCUMENT_SIGNATURE_LENGTH);
    // load runs only once the document is open and its first chunk entered. The status returned is
    // thus the first failure on the way, or else the object's own result.
    if (status == CHUNK_OK) {
        status = reader.next_chunk();
        if (status == CHUNK_OK)
            status = object->load(&reader);
    }
    // Collected whatever the status, so messages from a failed load reach the test as well.
    // Earlier entries in the list are kept.
    if (errors)
        for (uint32_t i = 0; i < reader.get_error_message_count(); ++i)
            errors->push_back(reader.get_error_message(i));
    return status;
}

std::vector<uint8_t> write_document(SceneC* scene, ImportListC* files, const std::vector<DeviceEntryC>& devices,
                                    const char* musicName)
{
    DocBuilderC doc;
    doc.begin(0x3000, 0x00010001).text("Made in Tirna Zorbanex").end();
    doc.begin(0x4000, 0x00010001).text(musicName).end();
    for (const DeviceEntryC& d : devices)
        doc.begin(0x5000, 0x00010001).u32(d.m_rId.get_a()).u32(d.m_rId.get_b()).text(d.m_sName).end();
    if (files) {
        // All ids are set before any entry is written, because an entry names its parent by id and
        // the parent may stand later in the list: file 0 inside folder 2 needs the folder numbered
        // first.
        for (int32_t i = 0; i < files->get_file_count(); ++i)
            files->get_file(i)->set_id(i);
        for (int32_t i = 0; i < files->get_file_count(); ++i) {
            FileHandleC* h = files->get_file(i);
            doc.begin(0x1000, 0x00010001).u32(h->get_flags()).i32(h->get_parent_id());
            // A folder entry ends with its name. A file entry needs an importable, and holds its
            // class id, class name and saved chunks.
            if (h->get_flags() & FILEHANDLE_FOLDER) {
                doc.text(h->get_folder_name());
            } else {
                ImportableC* imp = h->get_importable();
                const ClassIdentC id = imp->get_class_id();
                doc.u32(id.get_a()).u32(id.get_b()).text(imp->get_class_name());
                // The importable's chunks nest inside the entry's chunk. NamedImportableC also
                // writes id 0x1000, so the same id occurs at two levels and only the depth tells
                // them apart.
                imp->save(doc.writer());
            }
            doc.end();
        }
    }
    // Written last, so a reader going front to back has met the file list before the scene.
    doc.begin(0x2000, 0x00010001);
    scene->save(doc.writer());
    doc.end();
    return doc.finish();
}

} // namespace zxtest
