// Chunks one field short, for every loader the player reaches. A document
// with every built-in class is read once through a reader that notes, for
// each chunk, the fields its loader reads before the chunk's first child.
// Then, chunk by chunk, the chunk is cut just before that last field (with
// any children after it; the sizes of the chunk and its parents shrink to
// match) and the document is loaded again: the load must be refused with
// status 5 and one line naming the chunk, never take the next chunk's header
// as values.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <turbojpeg.h>

#include "animation/param.h"
#include "builtin/image/jpg_image.h"
#include "builtin/image/ximage_effect.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_to_image.h"
#include "document/active_span.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/message_sink.h"
#include "player/builtin_classes.h"
#include "player/player.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

using BytesT = std::vector<uint8_t>;
using PathT = std::vector<uint32_t>; // chunk ids from the top level down

// A small RGB picture, encoded here so the importer has a real JPEG to decode.
BytesT small_jpeg()
{
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(tj, rgb.data(), 16, 0, 8, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
    BytesT bytes;
    if (status == 0)
        bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

void animate_vec2(ParamC* p)
{
    auto* v = static_cast<Vec2ParamC*>(p);
    v->add_flags(PF_ANIMATED);
    v->set_value(0, Vec2C(1, 2));
    v->set_value(400, Vec2C(3, 4));
}

// Every class the player builds in, every kind of parameter, key and file
// chunk: a folder, a picture in it, a nested scene drawing the picture with
// R-Odava, "Scene to Image" of that scene, and a main scene with a marker,
// a Scene Effect whose "Scene" is animated and an R-Odava effect.
BytesT rich_document()
{
    ImportListC files;
    FileHandleC* folder = files.add_folder("Pictures", nullptr);
    auto* jpg = new JPGImageC();
    const BytesT jpeg = small_jpeg();
    EXPECT_TRUE(jpg->set_file_data("small.jpg", jpeg.data(), uint32_t(jpeg.size())));
    FileHandleC* picture = files.add_file(jpg, folder);
    picture->set_parent_id(0);

    auto* inner = new SceneImportC();
    inner->get_scene()->set_name("Inner");
    {
        auto* layer = new LayerC();
        layer->set_name("inner layer");
        layer->get_active_span()->add_key(0);
        layer->get_active_span()->add_key(900);
        auto* view = new XImageEffectC();
        view->set_name("picture");
        view->get_active_span()->add_key(0);
        view->set_default_file(0, picture);
        animate_vec2(view->get_default_param(DEFAULT_PARAM_POSITION));
        layer->add_effect(view);
        inner->get_scene()->add_layer(layer);
    }
    FileHandleC* nested = files.add_file(inner, nullptr);
    auto* rendered = new SceneToImageC();
    rendered->set_name("Rendered");
    rendered->set_file(nested);
    files.add_file(rendered, nullptr);

    SceneC scene;
    scene.set_name("Main Scene");
    scene.add_marker(128, "drop");
    auto* layer = new LayerC();
    layer->set_name("top layer");
    layer->get_active_span()->add_key(0);
    layer->get_active_span()->add_key(1000);
    auto* sceneView = new SceneEffectC();
    sceneView->set_name("nested view");
    sceneView->get_active_span()->add_key(0);
    auto* sceneParam = static_cast<FileParamC*>(sceneView->get_param_group(1)->get_param(0));
    sceneParam->add_flags(PF_ANIMATED);
    sceneParam->set_file(0, nested);
    sceneParam->set_file(500, nested);
    animate_vec2(sceneView->get_default_param(DEFAULT_PARAM_SCALE));
    layer->add_effect(sceneView);
    auto* rodava = new XImageEffectC();
    rodava->set_name("rendered view");
    rodava->set_default_file(0, files.get_file(3));
    layer->add_effect(rodava);
    scene.add_layer(layer);
    return write_document(&scene, &files, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}});
}

// One chunk as the loaders met it.
struct SeenChunkC {
    PathT m_rPath;
    uint32_t m_ui32Header = 0;  // offset of the chunk header
    uint32_t m_ui32Size = 0;    // payload bytes
    std::vector<size_t> m_rParents;
    bool m_bChildOpened = false;
    // The last field read while this chunk was innermost, before a child.
    bool m_bHasField = false;
    uint32_t m_ui32FieldStart = 0;
    uint32_t m_ui32FieldSize = 0;
    bool m_bText = false; // a string: with it gone, its length is what is missing
};

// The memory reader with a note of every chunk opened and every field read.
class NotingReaderC : public ChunkReaderC {
public:
    explicit NotingReaderC(ClassRegistryC* registry) : m_rReader(registry) {}

    int32_t open_memory(const BytesT& data)
    {
        return m_rReader.open_memory(data.data(), uint32_t(data.size()), DOCUMENT_SIGNATURE,
                                     DOCUMENT_SIGNATURE_LENGTH);
    }
    const std::vector<SeenChunkC>& chunks() const { return m_rChunks; }

    int32_t open(const char* f, const char* s, uint32_t l) override { return m_rReader.open(f, s, l); }
    int32_t close() override { return m_rReader.close(); }
    int32_t next_chunk() override
    {
        const int32_t status = m_rReader.next_chunk();
        if (status == CHUNK_OK) {
            SeenChunkC c;
            c.m_rParents = m_rOpen;
            for (size_t parent : m_rOpen) {
                c.m_rPath.push_back(m_rChunks[parent].m_rPath.back());
                m_rChunks[parent].m_bChildOpened = true;
            }
            c.m_rPath.push_back(m_rReader.get_chunk_id());
            c.m_ui32Header = m_rReader.get_position() - 12;
            c.m_ui32Size = m_rReader.get_chunk_size();
            m_rOpen.push_back(m_rChunks.size());
            m_rChunks.push_back(c);
        }
        return status;
    }
    uint32_t get_chunk_id() override { return m_rReader.get_chunk_id(); }
    uint32_t get_chunk_version() override { return m_rReader.get_chunk_version(); }
    uint32_t get_chunk_size() override { return m_rReader.get_chunk_size(); }
    int32_t get_chunk_depth() override { return m_rReader.get_chunk_depth(); }
    int32_t leave_chunk() override { return pop(m_rReader.leave_chunk()); }
    int32_t exit_chunk() override { return pop(m_rReader.exit_chunk()); }
    int32_t read(void* buffer, uint32_t count) override
    {
        note(count);
        return m_rReader.read(buffer, count);
    }
    int32_t read_text(std::string& text) override
    {
        const uint32_t start = m_rReader.get_position();
        const int32_t status = m_rReader.read_text(text);
        if (!m_rOpen.empty() && status == CHUNK_OK && !m_rChunks[m_rOpen.back()].m_bChildOpened)
            set_field(start, uint32_t(2 + text.size()), true);
        return status;
    }
    int32_t get_error() override { return m_rReader.get_error(); }
    void add_file_patch(FileHandleC** r, uint32_t i) override { m_rReader.add_file_patch(r, i); }
    uint32_t get_file_patch_count() override { return m_rReader.get_file_patch_count(); }
    FileHandleC** get_file_patch_pointer(uint32_t i) override { return m_rReader.get_file_patch_pointer(i); }
    uint32_t get_file_patch_index(uint32_t i) override { return m_rReader.get_file_patch_index(i); }
    ClassRegistryC* get_class_registry() override { return m_rReader.get_class_registry(); }
    uint32_t get_error_message_count() override { return m_rReader.get_error_message_count(); }
    const char* get_error_message(uint32_t i) override { return m_rReader.get_error_message(i); }
    void add_error_message(const char* text) override { m_rReader.add_error_message(text); }
    uint32_t get_size() override { return m_rReader.get_size(); }
    uint32_t get_position() override { return m_rReader.get_position(); }

private:
    int32_t pop(int32_t status)
    {
        if (status == CHUNK_OK && !m_rOpen.empty())
            m_rOpen.pop_back();
        return status;
    }
    void note(uint32_t count)
    {
        if (!m_rOpen.empty() && count > 0 && !m_rChunks[m_rOpen.back()].m_bChildOpened)
            set_field(m_rReader.get_position(), count, false);
    }
    void set_field(uint32_t start, uint32_t size, bool text)
    {
        SeenChunkC& c = m_rChunks[m_rOpen.back()];
        c.m_bHasField = true;
        c.m_ui32FieldStart = start;
        c.m_ui32FieldSize = size;
        c.m_bText = text;
    }

    MemoryChunkReaderC m_rReader;
    std::vector<SeenChunkC> m_rChunks;
    std::vector<size_t> m_rOpen;
};

uint32_t get_u32(const BytesT& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put_u32(BytesT& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The document with chunk `c` ending just before its last field.
BytesT cut_before_last_field(const BytesT& original, const std::vector<SeenChunkC>& all, const SeenChunkC& c)
{
    const uint32_t payloadEnd = c.m_ui32Header + 12 + c.m_ui32Size;
    const uint32_t removed = payloadEnd - c.m_ui32FieldStart;
    BytesT cut = original;
    cut.erase(cut.begin() + c.m_ui32FieldStart, cut.begin() + payloadEnd);
    put_u32(cut, c.m_ui32Header + 8, get_u32(cut, c.m_ui32Header + 8) - removed);
    for (size_t parent : c.m_rParents)
        put_u32(cut, all[parent].m_ui32Header + 8, get_u32(cut, all[parent].m_ui32Header + 8) - removed);
    return cut;
}

std::string path_text(const PathT& path)
{
    std::string text;
    for (uint32_t id : path) {
        char part[16];
        std::snprintf(part, sizeof part, "%s0x%x", text.empty() ? "" : "/", id);
        text += part;
    }
    return text;
}

std::string refusal_line(const SeenChunkC& c)
{
    const uint32_t holds = c.m_ui32FieldStart - (c.m_ui32Header + 12);
    char text[160];
    std::snprintf(text, sizeof text,
                  "Load Doc: chunk 0x%08x at offset %u holds %u bytes; a field of %u bytes at byte %u runs past its "
                  "end.",
                  c.m_rPath.back(), c.m_ui32Header, holds, c.m_bText ? 2u : c.m_ui32FieldSize, holds);
    return text;
}

class ShortChunkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rDocument = rich_document();
        PlayerC player;
        zx::register_builtin_classes(*player.get_class_registry());
        player.init(nullptr, false);
        NotingReaderC reader(player.get_class_registry());
        ASSERT_EQ(reader.open_memory(m_rDocument), CHUNK_OK);
        ASSERT_EQ(player.read_document(&reader), CHUNK_OK);
        ASSERT_EQ(reader.get_error_message_count(), 0u);
        m_rAll = reader.chunks();
        for (const SeenChunkC& c : m_rAll)
            if (c.m_bHasField)
                m_rWithFields.push_back(c);
    }

    // Status and "Load Error" text of loading the document with chunk `c`
    // one field short.
    std::pair<int32_t, std::string> load_cut(const SeenChunkC& c) const
    {
        zx::MessageRecorderC messages;
        PlayerC player;
        zx::register_builtin_classes(*player.get_class_registry());
        player.init(nullptr, false);
        const BytesT cut = cut_before_last_field(m_rDocument, m_rAll, c);
        const int32_t status = player.load_document_memory(cut.data(), uint32_t(cut.size()));
        return {status, messages.messages().empty() ? std::string() : messages.messages().back().m_sText};
    }

    BytesT m_rDocument;
    std::vector<SeenChunkC> m_rAll;
    // The chunks a loader read fields from, in reading order.
    std::vector<SeenChunkC> m_rWithFields;
};

const std::string FAILED = "Loading file failed.\n\nFollowing error occured:\n";

} // namespace

// The loaders, by the path of the chunk whose fields they read: each refuses
// its chunk one field short with the reader's line naming the chunk.
TEST_F(ShortChunkTest, EveryLoaderRefusesAChunkOneFieldShort)
{
    const struct {
        const char* m_pLoader;
        PathT m_rPath;
        int32_t m_i32Occurrence = 0; // among the chunks with fields on that path
    } rows[] = {
        {"music name", {0x4000}},
        {"device driver: class id, name", {0x5000}},
        {"file list: folder", {0x1000}},
        {"scene: header", {0x2000, 0x1000}},
        {"scene: flags", {0x2000, 0x1001}},
        {"scene: layout colour", {0x2000, 0x1002}},
        {"scene: marker", {0x2000, 0x3000}},
        {"layer: header", {0x2000, 0x2000, 0x1000}},
        {"active span: start", {0x2000, 0x2000, 0x1000, 0x1000}},
        {"active span: key", {0x2000, 0x2000, 0x1000, 0x2000}},
        {"layer: effect class", {0x2000, 0x2000, 0x2000}},
        {"effect base part", {0x2000, 0x2000, 0x2000, 0x1000}},
        {"parameter group base part", {0x2000, 0x2000, 0x2000, 0x2000, 0x1000}},
        {"parameter group: parameter type", {0x2000, 0x2000, 0x2000, 0x2000, 0x2000}},
        {"parameter header", {0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x1000}},
        {"key track header", {0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x1000, 0x1000}},
        {"value key", {0x2000, 0x2000, 0x2000, 0x2000, 0x2001, 0x1000, 0x2000}},
        {"vector value", {0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x4000}},
        {"file reference", {0x2000, 0x2000, 0x2000, 0x3000, 0x2000, 0x8000}},
        {"file time", {0x2000, 0x2000, 0x2000, 0x3000, 0x2000, 0x8001}},
        {"file key", {0x2000, 0x2000, 0x2000, 0x3000, 0x2000, 0x8002, 0x3000}},
        {"integer value", {0x2000, 0x2000, 0x2000, 0x3000, 0x2001, 0x2000}},
        {"integer label", {0x2000, 0x2000, 0x2000, 0x3000, 0x2001, 0x2001}},
        {"R-Odava group base part", {0x2000, 0x2000, 0x2000, 0x4000, 0x1000}},
        {"float value", {0x2000, 0x2000, 0x2000, 0x4000, 0x9005, 0x3000}},
        {"colour value", {0x2000, 0x2000, 0x2000, 0x4000, 0x3000, 0x6000}},
        {"picture: file name", {0x1000, 0x1000}},
        {"picture: loaded flag", {0x1000, 0x2000}},
        {"nested scene: header", {0x1000, 0x1000, 0x1000}},
        {"Scene to Image", {0x1000, 0x1000}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.m_pLoader) + " " + path_text(row.m_rPath));
        const SeenChunkC* chunk = nullptr;
        int32_t occurrence = 0;
        for (const SeenChunkC& c : m_rWithFields)
            if (!chunk && c.m_rPath == row.m_rPath && occurrence++ == row.m_i32Occurrence)
                chunk = &c;
        ASSERT_NE(chunk, nullptr) << "no loader read fields there";
        const auto [status, text] = load_cut(*chunk);
        EXPECT_EQ(status, CHUNK_ERR_READ);
        EXPECT_EQ(text, FAILED + refusal_line(*chunk) + "\n");
    }
}

// Every chunk of the document whose fields a loader reads: the same
// refusal. The picture's data chunk keeps its own, clearer line.
TEST_F(ShortChunkTest, EveryChunkWithFieldsIsRefusedOneFieldShort)
{
    ASSERT_GT(m_rWithFields.size(), 40u);
    for (const SeenChunkC& c : m_rWithFields) {
        SCOPED_TRACE(path_text(c.m_rPath));
        const auto [status, text] = load_cut(c);
        EXPECT_EQ(status, CHUNK_ERR_READ);
        if (c.m_rPath == PathT{0x1000, 0x3000})
            EXPECT_EQ(text, FAILED + "- Load File: Picture small.jpg claims " + std::to_string(c.m_ui32FieldSize) +
                                " bytes, but its chunk holds 0.\n");
        else
            EXPECT_EQ(text, FAILED + refusal_line(c) + "\n");
    }
}
