#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "animation/param.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_plugin.h"
#include "device/graphics_device_base.h"
#include "document/active_span.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "foundation/debug_sink.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/message_sink.h"
#include "player/player.h"
#include "tests/support/document_fixtures.h"
#include "tests/support/null_device.h"

using namespace zxtest;

namespace {

const DeviceEntryC OPENGL_DEVICE{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"};

// Player with the test classes (optionally without the null device) and the
// Scene plug-in registered by init.
class PlayerLoadTest : public ::testing::Test {
protected:
    void SetUp() override { call_record().clear(); }
    void make_player(bool withDevice = true)
    {
        m_pPlayer = std::make_unique<PlayerC>();
        m_pPlayer->register_class(recording_effect_desc());
        m_pPlayer->register_class(named_importable_desc());
        if (withDevice)
            m_pPlayer->register_class(null_device_desc());
        m_pPlayer->init(nullptr, false);
    }
    int32_t load(const std::vector<uint8_t>& data)
    {
        return m_pPlayer->load_document_memory(data.data(), uint32_t(data.size()));
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const zx::MessageC& m : m_rMessages.messages()) {
            EXPECT_EQ(m.m_sCaption, "Load Error");
            EXPECT_EQ(m.m_eIcon, zx::MessageIconE::ERROR);
            out.push_back(m.m_sText);
        }
        return out;
    }

    zx::MessageRecorderC m_rMessages;
    std::unique_ptr<PlayerC> m_pPlayer;
};

SceneEffectC* scene_effect_on(FileHandleC* handle)
{
    auto* e = new SceneEffectC();
    e->set_name("nested view");
    e->get_active_span()->add_key(0);
    e->get_active_span()->add_key(20480);
    e->set_default_file(0, handle);
    return e;
}

// Top-level chunks around a scene: the device, the given file chunks, the
// scene (defaults) with one layer whose Scene Effect refers to file `ref`.
struct RawFileC {
    uint32_t version;
    bool folder;
    std::string name; // folder name or nested scene name
};
std::vector<uint8_t> document_with_files(const std::vector<RawFileC>& files, int32_t ref)
{
    DocBuilderC doc;
    doc.begin(0x5000, 0x00010001).u32(0).u32(10000).text("OpenGL Device Driver").end();
    for (const RawFileC& f : files) {
        doc.begin(0x1000, f.version);
        if (f.version != 0x00010000) // the old version has no flags and parent
            doc.u32(f.folder ? 1 : 0).i32(-1);
        if (f.folder) {
            doc.text(f.name);
        } else {
            doc.u32(0).u32(11).text("Scene");
            SceneImportC imp;
            imp.get_scene()->set_name(f.name.c_str());
            imp.save(doc.writer());
        }
        doc.end();
    }
    // A stand-in handle whose id is the stored reference.
    SceneImportC target;
    FileHandleC handle;
    handle.set_importable(&target);
    handle.set_id(ref);
    doc.begin(0x2000, 0x00010001);
    SceneC scene;
    auto* layer = new LayerC();
    layer->add_effect(scene_effect_on(ref >= 0 ? &handle : nullptr));
    scene.add_layer(layer);
    scene.save(doc.writer());
    doc.end();
    return doc.finish();
}

RecordingEffectC* recording_effect(const char* name)
{
    auto* e = new RecordingEffectC();
    e->set_name(name);
    e->get_active_span()->add_key(0);
    e->get_active_span()->add_key(20480);
    return e;
}

// A layer visible from 0 to 1000 holding one effect.
LayerC* layer_with(EffectC* effect)
{
    auto* layer = new LayerC();
    layer->get_active_span()->add_key(0);
    layer->get_active_span()->add_key(1000);
    layer->add_effect(effect);
    return layer;
}

// One frame of the loaded document through the run loop's own pieces, on the
// graphics device the load left; the renders the effects logged.
std::vector<std::string> frame_renders(PlayerC& player, int32_t ticks)
{
    std::vector<std::string> renders;
    GraphicsDeviceBaseC* device = nullptr;
    if (!player.begin_run() || !player.init_devices(0, 0, false) || !(device = player.get_graphics_device()))
        return {"no frame"};
    call_record().clear();
    player.draw_frame(device, ticks);
    for (const std::string& e : call_record())
        if (e.rfind("render ", 0) == 0)
            renders.push_back(e);
    return renders;
}

// The file of the Scene Effect at `index` of the first layer.
FileHandleC* referenced_handle(PlayerC& player, int32_t index = 0)
{
    auto* e = static_cast<SceneEffectC*>(player.get_scene()->get_layer(0)->get_effect(index));
    return static_cast<FileParamC*>(e->get_param_group(1)->get_param(0))->get_file_handle(0);
}

const char* nested_name(FileHandleC* h)
{
    return static_cast<SceneImportC*>(h->get_importable())->get_scene()->get_name();
}

} // namespace

// A document with every class of the document model and the Scene plug-in
// loads back equal: written again, it is the same bytes.
TEST_F(PlayerLoadTest, WholeDocumentLoadsBackEqual)
{
    make_player();
    ImportListC files;
    FileHandleC* folder = files.add_folder("Pictures", nullptr);
    FileHandleC* logo = files.add_file(new NamedImportableC("logo.jpg"), folder);
    logo->set_parent_id(0);
    auto* nestedImport = new SceneImportC();
    SceneC* nested = nestedImport->get_scene();
    nested->set_name("Nested");
    nested->set_size(320, 200);
    nested->set_layout_color(ColorC{0.5f, 0.25f, 0.0f, 1.0f});
    {
        auto* layer = new LayerC();
        layer->set_name("inner");
        layer->get_active_span()->add_key(0);
        layer->get_active_span()->add_key(5000);
        auto* rec = new RecordingEffectC();
        rec->set_name("inside");
        rec->get_active_span()->add_key(10);
        layer->add_effect(rec);
        nested->add_layer(layer);
        nested->add_marker(64, "inner mark");
    }
    FileHandleC* nestedHandle = files.add_file(nestedImport, nullptr);

    SceneC scene;
    scene.set_name("Main Scene");
    scene.set_timing(136, 4, 4, 4);
    scene.set_length(118374);
    scene.set_scene_flags(0);
    for (int32_t i = 0; i < 3; ++i) {
        auto* layer = new LayerC();
        layer->set_name(("Layer " + std::to_string(i)).c_str());
        layer->set_flags(0x15);
        layer->get_active_span()->set_start(i * 100);
        layer->get_active_span()->add_key(i * 100);
        layer->get_active_span()->add_key(i * 100 + 49152);
        SceneEffectC* view = scene_effect_on(nestedHandle);
        static_cast<Vec2ParamC*>(view->get_default_param(DEFAULT_PARAM_SCALE))->set_value(0, Vec2C(0.5f, 0.5f));
        auto* position = static_cast<Vec2ParamC*>(view->get_default_param(DEFAULT_PARAM_POSITION));
        position->add_flags(PF_ANIMATED);
        position->set_value(0, Vec2C(0, 0));
        position->set_value(1000, Vec2C(10, -10));
        layer->add_effect(view);
        auto* rec = new RecordingEffectC();
        rec->set_name("top");
        rec->set_flags(0x25);
        layer->add_effect(rec);
        scene.add_layer(layer);
    }
    scene.add_marker(2048, "drop");

    const std::vector<uint8_t> data = write_document(&scene, &files, {OPENGL_DEVICE});
    ASSERT_EQ(load(data), 0);
    EXPECT_TRUE(m_rMessages.messages().empty());
    PlayerC& p = *m_pPlayer;
    EXPECT_EQ(p.get_music_file_name(), "music.mp3");
    ASSERT_EQ(p.get_device_set()->get_device_count(), 1);
    ASSERT_EQ(p.get_file_list()->get_file_count(), 3);
    EXPECT_EQ(p.get_file_list()->get_file(1)->get_parent_id(), 0);
    EXPECT_EQ(p.get_file_list()->get_file(0)->get_flags(), FILEHANDLE_FOLDER);
    ASSERT_EQ(p.get_scene()->get_layer_count(), 3);
    EXPECT_STREQ(p.get_scene()->get_layer(0)->get_effect(0)->get_name(), "top");
    EXPECT_EQ(referenced_handle(p, 1), p.get_file_list()->get_file(2));
    EXPECT_STREQ(nested_name(referenced_handle(p, 1)), "Nested");
    EXPECT_EQ(write_document(p.get_scene(), p.get_file_list(), {OPENGL_DEVICE}), data);
}

// Folders take table indices like files: with folder, A, B, index 2 is B.
// A skipped 0x1000 chunk of a newer version takes no index.
TEST_F(PlayerLoadTest, FileIndexNumbering)
{
    struct CaseC {
        std::vector<RawFileC> files;
        int32_t ref;
        const char* expected;
    };
    const CaseC cases[] = {
        {{{0x00010001, true, "dir"}, {0x00010001, false, "A"}, {0x00010001, false, "B"}}, 2, "B"},
        {{{0x00010001, true, "dir"}, {0x00010001, false, "A"}, {0x00010001, false, "B"}}, 1, "A"},
        {{{0x00010001, false, "A"}, {0x00010002, false, "skipped"}, {0x00010001, false, "B"}}, 1, "B"},
        {{{0x00010000, false, "old"}, {0x00010001, false, "B"}}, 0, "old"},
    };
    for (const CaseC& c : cases) {
        make_player();
        ASSERT_EQ(load(document_with_files(c.files, c.ref)), 0);
        FileHandleC* h = referenced_handle(*m_pPlayer);
        ASSERT_NE(h, nullptr);
        EXPECT_STREQ(nested_name(h), c.expected);
    }
}

// A 0x00010000 file chunk has no flags and parent: a file at the root.
TEST_F(PlayerLoadTest, OldFileChunkIsAFileAtTheRoot)
{
    make_player();
    ASSERT_EQ(load(document_with_files({{0x00010000, false, "old"}}, -1)), 0);
    FileHandleC* h = m_pPlayer->get_file_list()->get_file(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->get_parent_id(), -1);
    EXPECT_EQ(h->get_flags(), 0u);
    EXPECT_STREQ(nested_name(h), "old");
}

// A reference past the table: one line in the error list, the reference
// stays empty, the load succeeds.
TEST_F(PlayerLoadTest, PatchingFailure)
{
    make_player();
    const std::vector<uint8_t> data = document_with_files({{0x00010001, false, "A"}}, 7);
    MemoryChunkReaderC reader(m_pPlayer->get_class_registry());
    ASSERT_EQ(reader.open_memory(data.data(), uint32_t(data.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              0);
    EXPECT_EQ(m_pPlayer->read_document(&reader), 0);
    ASSERT_EQ(reader.get_error_message_count(), 1u);
    EXPECT_STREQ(reader.get_error_message(0), "Load Doc: FileHandle patching failed.");
    EXPECT_EQ(referenced_handle(*m_pPlayer), nullptr);

    ASSERT_EQ(load(data), 0); // shown nowhere when the load succeeds
    EXPECT_TRUE(m_rMessages.messages().empty());
}

TEST_F(PlayerLoadTest, DeviceDriverMissing)
{
    make_player(false);
    EXPECT_EQ(load(document_with_files({}, -1)), CHUNK_ERR_READ);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Loading file failed.\n\nFollowing error occured:\n"
                           "- Device driver: Device driver OpenGL Device Driver (0x00000000, 0x00002710) cannot be "
                           "created. Propably missing DLL.\n"});
}

// Without a device chunk the document plays on the built-in OpenGL device
// (one debug line says so, no message); the load fails only when that class
// cannot be created.
TEST_F(PlayerLoadTest, NoDeviceChunkPlaysOnTheFallbackDevice)
{
    SceneC scene;
    scene.add_layer(layer_with(recording_effect("fx")));
    const std::vector<uint8_t> data = write_document(&scene, nullptr, {});

    make_player();
    zx::DebugCaptureC debug;
    ASSERT_EQ(load(data), CHUNK_OK);
    EXPECT_TRUE(m_rMessages.messages().empty());
    EXPECT_NE(debug.text().find("No default device driver.\n"), std::string::npos) << debug.text();
    ASSERT_EQ(m_pPlayer->get_device_set()->get_device_count(), 1);
    EXPECT_EQ(m_pPlayer->get_device_set()->get_device(0)->get_class_id(), CLASSID_OPENGL_DEVICE);
    EXPECT_EQ(frame_renders(*m_pPlayer, 100), std::vector<std::string>{"render fx 100"});

    m_rMessages.clear();
    make_player(false);
    EXPECT_EQ(load(data), CHUNK_ERR_OPEN);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Loading file failed.\n\nFollowing error occured:\n"
                                                 "Load Doc: Could not initialise graphics device.\n"}));
    EXPECT_EQ(m_pPlayer->get_device_set()->get_device_count(), 0);
}

TEST_F(PlayerLoadTest, ImportableClassMissing)
{
    DocBuilderC doc;
    doc.begin(0x5000, 0x00010001).u32(0).u32(10000).text("OpenGL Device Driver").end();
    doc.begin(0x1000, 0x00010001).u32(0).i32(-1).u32(0x12C4AA04).u32(0xEA423B33).text("JPG Image ").end();
    make_player();
    EXPECT_EQ(load(doc.finish()), CHUNK_ERR_READ);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Loading file failed.\n\nFollowing error occured:\n"
                           "- Load File: Importable JPG Image  (0x12c4aa04, 0xea423b33) cannot be created. "
                           "Propably missing DLL.\n"});
}

// Editor chunks, chunks of newer versions and unknown chunks are skipped.
TEST_F(PlayerLoadTest, SkippedChunks)
{
    DocBuilderC doc;
    doc.begin(0x3000, 0x00010001).text("Made in Tirna Zorbanex").end();
    doc.begin(0x6000, 0x00010001).begin(0x6001, 1).u32(1).end().begin(0x6002, 1).u32(2).end().end();
    doc.begin(0x5000, 0x00010001).u32(0).u32(10000).text("OpenGL Device Driver").end();
    doc.begin(0x2000, 0x00010002).u32(0xFFFFFFFF).end();  // a newer scene: garbage to this reader
    doc.begin(0x5000, 0x00010002).u32(0xFFFFFFFF).end();  // a newer device chunk
    doc.begin(0x4000, 0x00020000).text("newer.mp3").end();
    doc.begin(0x7000, 1).u32(0).end();
    doc.begin(0x4000, 0x00010000).text("song.mp3").end();
    make_player();
    EXPECT_EQ(load(doc.finish()), 0);
    EXPECT_EQ(m_pPlayer->get_music_file_name(), "song.mp3");
    EXPECT_EQ(m_pPlayer->get_device_set()->get_device_count(), 1);
    EXPECT_EQ(m_pPlayer->get_scene()->get_length(), 20480);
}

// The scene played needs a tick rate: without one it is refused with a
// message naming it.
TEST_F(PlayerLoadTest, MainSceneWithoutRateRefused)
{
    const struct {
        int32_t m_i32Bpm;
        int32_t m_i32Factor;
        const char* m_pLine;
    } cases[] = {
        {0, 4, "Load Scene: \"Main Scene\": tempo 0 with tick rate factor 4 is not playable."},
        {120, 0, "Load Scene: \"Main Scene\": tempo 120 with tick rate factor 0 is not playable."},
        {-3, -1, "Load Scene: \"Main Scene\": tempo -3 with tick rate factor -1 is not playable."},
    };
    for (const auto& c : cases) {
        SceneC scene;
        scene.set_name("Main Scene");
        scene.set_timing(c.m_i32Bpm, c.m_i32Factor, 2, 4);
        m_rMessages.clear();
        make_player();
        EXPECT_EQ(load(write_document(&scene, nullptr, {OPENGL_DEVICE})), CHUNK_ERR_FORMAT);
        EXPECT_EQ(texts(), std::vector<std::string>{std::string("Loading file failed.\n\nFollowing error occured:\n") +
                                                    c.m_pLine + "\n"});
    }
}

// A nested scene's own tempo and tick-rate factor are never used: a nested
// "Scene" without a rate loads, and its effects are drawn at the times the
// main scene gives them.
TEST_F(PlayerLoadTest, NestedSceneWithoutRateLoadsAndDraws)
{
    for (const auto& [bpm, factor] : {std::pair{0, 4}, std::pair{120, 0}}) {
        ImportListC files;
        auto* imp = new SceneImportC();
        imp->get_scene()->set_name("Inner");
        imp->get_scene()->set_timing(bpm, factor, 2, 4);
        imp->get_scene()->add_layer(layer_with(recording_effect("inside")));
        FileHandleC* nested = files.add_file(imp, nullptr);
        SceneC scene;
        scene.add_layer(layer_with(scene_effect_on(nested)));

        m_rMessages.clear();
        make_player();
        ASSERT_EQ(load(write_document(&scene, &files, {OPENGL_DEVICE})), CHUNK_OK);
        EXPECT_TRUE(m_rMessages.messages().empty());
        EXPECT_EQ(frame_renders(*m_pPlayer, 250), std::vector<std::string>{"render inside 250"});
    }
}

TEST_F(PlayerLoadTest, OpenFailures)
{
    make_player();
    EXPECT_EQ(m_pPlayer->load_document("/nonexistent/folder/demo.dmo"), CHUNK_ERR_OPEN);
    const std::vector<uint8_t> wrong = {'T', 'I', 'R', 'N', 'A', '|', 'Z', 'O', 'R', 'B', 'A', 'N', 'E', 'Y', 0, 0};
    EXPECT_EQ(load(wrong), CHUNK_ERR_FORMAT);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Cannot open file for input.", "File is in wrong format."}));

    // An empty or missing block: status 3, no message, no document.
    m_rMessages.clear();
    EXPECT_EQ(m_pPlayer->load_document_memory(nullptr, 10), CHUNK_ERR_OPEN);
    EXPECT_EQ(m_pPlayer->load_document_memory(wrong.data(), 0), CHUNK_ERR_OPEN);
    EXPECT_TRUE(m_rMessages.messages().empty());
    EXPECT_EQ(m_pPlayer->get_scene(), nullptr);
    EXPECT_EQ(m_pPlayer->get_file_list(), nullptr);
}

// A document cut short fails with the reader's status.
TEST_F(PlayerLoadTest, TruncatedDocument)
{
    std::vector<uint8_t> data = document_with_files({{0x00010001, false, "A"}}, 0);
    data.resize(data.size() - 40);
    make_player();
    EXPECT_EQ(load(data), CHUNK_ERR_READ);
    const std::vector<std::string> shown = texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Loading file failed.\n\n", 0), 0u);
}

// Stray bytes after the last chunk: a document loads the same from a file
// and from memory, and a failure says why.
TEST_F(PlayerLoadTest, StrayBytesAfterTheLastChunkReadTheSameFromFileAndMemory)
{
    const std::vector<uint8_t> good = document_with_files({{0x00010001, false, "A"}}, 0);
    const std::string path = ::testing::TempDir() + "zx_stray_bytes_test.dmo";
    struct CaseC {
        size_t m_uStray;
        int32_t m_i32Status;
        const char* m_pWhy; // the error list's line, or none
    };
    for (const CaseC& c : {CaseC{0, CHUNK_OK, nullptr}, CaseC{1, CHUNK_OK, nullptr},
                           CaseC{5, CHUNK_ERR_READ, "stray bytes"}, CaseC{11, CHUNK_ERR_READ, "stray bytes"}}) {
        std::vector<uint8_t> data = good;
        data.resize(good.size() + c.m_uStray, 0xAB);
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        }
        std::vector<std::string> shown[2];
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(std::to_string(c.m_uStray) + (fromFile ? " stray bytes, file" : " stray bytes, memory"));
            make_player();
            m_rMessages.clear();
            EXPECT_EQ(fromFile ? m_pPlayer->load_document(path.c_str()) : load(data), c.m_i32Status);
            shown[fromFile] = texts();
            if (c.m_pWhy) {
                const std::string line = "Load Doc: " + std::to_string(c.m_uStray) + " stray bytes at offset " +
                                         std::to_string(good.size()) + " are too few for a chunk.\n";
                ASSERT_EQ(shown[fromFile].size(), 1u);
                EXPECT_NE(shown[fromFile][0].find(line), std::string::npos) << shown[fromFile][0];
            } else {
                EXPECT_TRUE(shown[fromFile].empty());
                ASSERT_NE(m_pPlayer->get_scene(), nullptr);
            }
        }
        EXPECT_EQ(shown[0], shown[1]);
    }
    std::remove(path.c_str());
}

namespace {
std::vector<float>& progress_values()
{
    static std::vector<float> s_rValues;
    return s_rValues;
}
void record_progress(float value) { progress_values().push_back(value); }
} // namespace

// 0 first, one value per top-level chunk, never decreasing, 1 at the end;
// from memory as from a file.
TEST_F(PlayerLoadTest, Progress)
{
    const std::vector<uint8_t> data = document_with_files({{0x00010001, false, "A"}, {0x00010001, false, "B"}}, 1);
    const std::string path = ::testing::TempDir() + "zx_progress_test.dmo";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    for (bool fromFile : {false, true}) {
        make_player();
        progress_values().clear();
        m_pPlayer->set_progress_callback(record_progress);
        ASSERT_EQ(fromFile ? m_pPlayer->load_document(path.c_str()) : load(data), 0);
        const std::vector<float>& v = progress_values();
        ASSERT_EQ(v.size(), 1u + 4u) << fromFile; // device, two files, scene
        EXPECT_EQ(v.front(), 0.0f);
        for (size_t i = 1; i < v.size(); ++i) {
            EXPECT_GE(v[i], v[i - 1]);
            EXPECT_GT(v[i], 0.0f);
        }
        EXPECT_EQ(v.back(), 1.0f);
    }
    std::remove(path.c_str());
}

// The notifier reaches every effect of the scene, then every importable.
TEST_F(PlayerLoadTest, DeviceNotifierAndTeardownOrder)
{
    ImportListC files;
    files.add_file(new NamedImportableC("a.jpg"), nullptr);
    SceneC scene;
    auto* layer = new LayerC();
    auto* rec = new RecordingEffectC();
    rec->set_name("fx");
    layer->add_effect(rec);
    scene.add_layer(layer);
    const std::vector<uint8_t> data = write_document(&scene, &files, {OPENGL_DEVICE});

    make_player();
    ASSERT_EQ(load(data), 0);
    call_record().clear();
    m_pPlayer->get_device_notify()->notify(NOTIFY_DEVICE_CHANGED);
    EXPECT_EQ(call_record(), (std::vector<std::string>{"init fx 2", "init file a.jpg 2"}));

    // A second load replaces files and scene (released in that order); the
    // device read before stays in use, and the one read again is let go.
    DeviceBaseC* running = m_pPlayer->get_device_set()->get_device(0);
    call_record().clear();
    ASSERT_EQ(load(data), 0);
    EXPECT_EQ(call_record(), (std::vector<std::string>{"~file a.jpg", "~fx", "~device"}));
    EXPECT_EQ(m_pPlayer->get_device_set()->get_device_count(), 1);
    EXPECT_EQ(m_pPlayer->get_device_set()->get_device(0), running);

    call_record().clear();
    m_pPlayer.reset();
    EXPECT_EQ(call_record(), (std::vector<std::string>{"~fx", "~file a.jpg", "~device"}));
}

TEST_F(PlayerLoadTest, InitRegistersScenePluginClasses)
{
    make_player();
    ClassRegistryC* registry = m_pPlayer->get_class_registry();
    const int32_t count = 3 + zx::scene_plugin_class_count();
    ASSERT_EQ(registry->get_class_count(), count);
    EXPECT_STREQ(registry->get_classdesc_by_index(3)->get_name(), "Scene");
    EXPECT_STREQ(registry->get_classdesc_by_index(uint32_t(count - 1))->get_name(), "Scene Effect");
    for (int32_t i = 3; i < count; ++i)
        EXPECT_STREQ(registry->get_library_name(uint32_t(i)), "<internal>");
    EXPECT_NE(m_pPlayer->get_device_set(), nullptr);
    EXPECT_FALSE(m_pPlayer->is_full_screen());
}

// Broken documents (cut short anywhere, or one byte changed anywhere) never
// crash: the load ends with a documented status, a failure is reported with
// "Loading file failed.", and a document that does load can be drawn.
TEST_F(PlayerLoadTest, MutatedDocumentsFailCleanly)
{
    ImportListC files;
    auto* imp = new SceneImportC();
    imp->get_scene()->set_size(64, 32);
    auto* innerLayer = new LayerC();
    innerLayer->get_active_span()->add_key(0);
    innerLayer->get_active_span()->add_key(500);
    innerLayer->add_effect(new RecordingEffectC());
    imp->get_scene()->add_layer(innerLayer);
    FileHandleC* nested = files.add_file(imp, nullptr);
    SceneC scene;
    auto* layer = new LayerC();
    layer->get_active_span()->add_key(0);
    layer->get_active_span()->add_key(1000);
    SceneEffectC* view = scene_effect_on(nested);
    static_cast<Vec2ParamC*>(view->get_default_param(DEFAULT_PARAM_SCALE))->add_flags(PF_ANIMATED);
    static_cast<Vec2ParamC*>(view->get_default_param(DEFAULT_PARAM_SCALE))->set_value(100, Vec2C(2, 2));
    layer->add_effect(view);
    scene.add_layer(layer);
    const std::vector<uint8_t> original = write_document(&scene, &files, {OPENGL_DEVICE});

    auto check = [&](const std::vector<uint8_t>& data) {
        m_rMessages.clear();
        call_record().clear();
        make_player();
        const int32_t status = load(data);
        const std::vector<int32_t> documented = {0, 2, 3, 5, 6};
        EXPECT_NE(std::find(documented.begin(), documented.end(), status), documented.end()) << status;
        bool failed = false;
        for (const zx::MessageC& m : m_rMessages.messages())
            failed |= m.m_sText.rfind("Loading file failed.\n\n", 0) == 0 || m.m_sText == "File is in wrong format.";
        EXPECT_EQ(failed, status != 0 && !data.empty()); // an empty block fails silently
        if (status == 0)
            for (int32_t t : {0, 100, 999})
                m_pPlayer->get_scene()->draw_layers(t, m_pPlayer->get_device_set(), nullptr);
    };
    for (size_t cut = 0; cut < original.size(); cut += 3)
        check(std::vector<uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(cut)));
    for (size_t i = 0; i < original.size(); ++i) {
        std::vector<uint8_t> mutated = original;
        mutated[i] ^= 0xFF;
        check(mutated);
    }
}
