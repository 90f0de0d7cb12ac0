// "Scene to Image" without OpenGL: on the null device, whose buffers are
// plain objects recording what is asked of them. The pool rules (sizes,
// reuse, block flags, releasing), the drawing sequence of `evaluate`, the
// cycle guard, the stored form and the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builtin/image/jpg_image.h"
#include "builtin/scene/scene_plugin.h"
#include "builtin/scene/scene_to_image.h"
#include "classes/class_desc.h"
#include "device/render_buffer_base.h"
#include "document/device_set.h"
#include "foundation/chunk_status.h"
#include "nested_scene_support.h"
#include "tests/support/call_record.h"
#include "tests/support/import_test_support.h"
#include "tests/support/null_device.h"

namespace {

using importtest::NestedScenesC;
using zxtest::record_call;
using zxtest::take_calls;

// Ends ownership through release() instead of delete, so an ObjectP can hold what new, create or
// make_undo_copy returns.
struct ReleaseC {
    void operator()(SharedBlockC* block) const { block->release(); }
};
using ObjectP = std::unique_ptr<SceneToImageC, ReleaseC>;

// The buffer pool and the instance count are static in SceneToImageC and outlive a single test.
// The fixture therefore checks on both sides of each test that they are empty; an object left over
// would change the indices and recorded calls of the next one.
class SceneToImageTest : public ::testing::Test {
protected:
    // The asserts come first so that a test does not run on state left by an earlier one. The null
    // device is the first one registered, which is why the tests fetch it with get_device(0).
    void SetUp() override
    {
        ASSERT_EQ(SceneToImageC::get_instance_count(), 0);
        ASSERT_EQ(SceneToImageC::get_pool_size(), 0);
        zxtest::call_record().clear();
        m_rDevices.register_interface(new zxtest::NullDeviceC());
    }
    // The objects are released here by hand because the counts have to be read after the last one
    // is gone; the members themselves are destroyed only after this body has ended.
    void TearDown() override
    {
        m_rObjects.clear();
        EXPECT_EQ(SceneToImageC::get_instance_count(), 0);
        EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
    }

    // The fixture keeps ownership and the caller gets a borrowed pointer, which stays good when
    // the vector grows because only the owning pointers move. A null file is allowed. Making an
    // object also leaves the pool invalid, which several tests use to force a rebuild.
    SceneToImageC* object(FileHandleC* file)
    {
        m_rObjects.emplace_back(new SceneToImageC());
        m_rObjects.back()->set_file(file);
        return m_rObjects.back().get();
    }
    // Gives back the i-th object made by `object`.
    void drop(size_t i) { m_rObjects[i].reset(); }

    // Members are destroyed in reverse order, so objects still held go before the devices and the
    // nested scenes whose file handles they point to.
    NestedScenesC m_rScenes;
    DeviceSetC m_rDevices;
    std::vector<ObjectP> m_rObjects;
};

// ---- the pool ----

TEST_F(SceneToImageTest, SizesThatRoundAlikeShareOneBuffer)
{
    // Each side becomes a power of two of its own: 640 goes down to 512 and 480 up to 512, so this
    // scene needs the same 512 x 512 buffer as the next one.
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    SceneToImageC* b = object(m_rScenes.scene(512, 512));
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
    // One call rebuilds the pool for every registered object, so b gets its index here too without
    // being initialized itself.
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    EXPECT_TRUE(SceneToImageC::is_pool_valid());
    EXPECT_EQ(a->get_buffer_index(), 0);
    EXPECT_EQ(b->get_buffer_index(), 0);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_NE(SceneToImageC::get_pool_buffer(0, &w, &h), nullptr);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    // Two objects but one creation. take_calls also empties the record, so each later check sees
    // only what happened since the previous one.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"device create_buffer", "buffer 512x512 init 1"}));

    // A valid pool is left alone; other reasons never rebuild.
    b->initialize(NOTIFY_START, &m_rDevices, nullptr);
    object(m_rScenes.scene(300, 200));
    // The object made just above has invalidated the pool. A device change does not rebuild it, so
    // nothing is recorded and the pool is still invalid afterwards.
    a->initialize(NOTIFY_DEVICE_CHANGED, &m_rDevices, nullptr);
    EXPECT_TRUE(take_calls().empty());
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
}

TEST_F(SceneToImageTest, RebuildKeepsBuffersOfSizesStillNeeded)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // Kept to compare addresses later: the rebuild must hand over this very buffer, not an equal
    // new one.
    RenderBufferBaseC* first = SceneToImageC::get_pool_buffer(0);
    take_calls();

    // A new size: one new buffer, the old one stays where it was.
    SceneToImageC* c = object(m_rScenes.scene(300, 200));
    // evaluate rebuilds an invalid pool before it draws. 300 x 200 rounds to 256 x 256, a size not
    // yet in the pool, so c gets the next index, 1.
    a->evaluate(0, &m_rDevices, nullptr);
    EXPECT_EQ(c->get_buffer_index(), 1);
    EXPECT_EQ(SceneToImageC::get_pool_buffer(0), first);
    std::vector<std::string> log = take_calls();
    // The drawing of a follows in the same record, so only the first two entries are compared. The
    // assert keeps the indexing below within the log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "device create_buffer");
    EXPECT_EQ(log[1], "buffer 256x256 init 1");
}

TEST_F(SceneToImageTest, ClearedBlockFlagLeavesTheObjectOutAndItKeepsItsIndex)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    SceneToImageC* b = object(m_rScenes.scene(256, 256));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(a->get_buffer_index(), 0);
    ASSERT_EQ(b->get_buffer_index(), 1);
    // Remembered because this buffer moves from entry 1 to entry 0 in the rebuild below.
    RenderBufferBaseC* small = SceneToImageC::get_pool_buffer(1);
    take_calls();

    a->set_block_flag(false);
    EXPECT_EQ(a->get_block_flag(), 0);
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
    // The rebuild passes over a, so 256 x 256 is the only size left and b moves from index 1 to 0.
    // The index of a is not touched: it still reads 0, although entry 0 is now the smaller buffer.
    b->initialize(NOTIFY_START, &m_rDevices, nullptr);
    EXPECT_EQ(a->get_buffer_index(), 0);
    EXPECT_EQ(b->get_buffer_index(), 0);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
    EXPECT_EQ(SceneToImageC::get_pool_buffer(0), small);
    // The kept buffer is neither created nor initialized again; the only call is the release of
    // the size no longer needed.
    EXPECT_EQ(take_calls(), std::vector<std::string>{"~buffer 512x512"});

    // Setting the flag again (to any value) invalidates the pool.
    a->set_block_flag(true);
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
}

TEST_F(SceneToImageTest, IndexBeyondThePoolBindsNothing)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    SceneToImageC* b = object(m_rScenes.scene(256, 256));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    b->set_block_flag(false);
    // Now b is the one left out. The pool shrinks to the single 512 x 512 entry while b keeps
    // index 1, one past the end.
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 1);
    ASSERT_EQ(b->get_buffer_index(), 1);
    take_calls();

    DeviceBaseC* device = m_rDevices.get_device(0);
    // Both calls check the index against the pool size and return without touching the device. The
    // pool is valid at this point, so evaluate does not rebuild it either.
    b->bind_texture(device, IMAGE_FLAG_CLAMP | IMAGE_FLAG_LINEAR);
    b->evaluate(0, &m_rDevices, nullptr);
    EXPECT_TRUE(take_calls().empty());
    // The counter-check: an index inside the pool does reach the buffer, with the two flags passed
    // on combined as 48.
    a->bind_texture(device, IMAGE_FLAG_CLAMP | IMAGE_FLAG_LINEAR);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"buffer 512x512 bind_texture 48"});
}

TEST_F(SceneToImageTest, LastObjectGoneReleasesEveryBuffer)
{
    object(m_rScenes.scene(640, 480));
    object(m_rScenes.scene(100, 100));
    // The sides of 100 round up to 128, so the two objects need two different buffers.
    m_rObjects[0]->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 2);
    take_calls();

    // The pool is not trimmed when one of several objects goes: the 512 x 512 buffer stays
    // although no remaining object needs it. Only the release of the last object empties the pool,
    // in entry order.
    drop(0);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 2);
    EXPECT_TRUE(take_calls().empty());
    drop(1);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"~buffer 512x512", "~buffer 128x128"}));

    // A new object builds the pool again on its first evaluate.
    SceneToImageC* c = object(m_rScenes.scene(640, 480));
    // No initialize comes before this call, so the buffer creation at the head of the log is the
    // work of evaluate itself.
    c->evaluate(0, &m_rDevices, nullptr);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
    const std::vector<std::string> log = take_calls();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "device create_buffer");
}

TEST_F(SceneToImageTest, WithoutADeviceThePoolStaysEmptyUntilTheNextChange)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 1);
    SceneToImageC* b = object(m_rScenes.scene(128, 128));
    take_calls();

    // Buffers taken over are released with the dropped table.
    DeviceSetC none;
    // The new object has made the pool invalid, so this is a real rebuild, but there is no device
    // to create the 128 x 128 buffer with. The table is dropped as a whole, including the 512 x
    // 512 buffer it could have kept.
    b->initialize(NOTIFY_START, &none, nullptr);
    EXPECT_TRUE(SceneToImageC::is_pool_valid());
    EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"~buffer 512x512"});
    // The pool counts as valid: a device alone does not rebuild it.
    a->evaluate(0, &m_rDevices, nullptr);
    a->bind_texture(m_rDevices.get_device(0), 0);
    EXPECT_TRUE(take_calls().empty());

    // Another object invalidates the pool again, and the next evaluate has a device. All three
    // sizes are then built: 512, 128 and 64.
    object(m_rScenes.scene(64, 64));
    a->evaluate(0, &m_rDevices, nullptr);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 3);
}

TEST_F(SceneToImageTest, BufferThatCannotBeInitialisedLeavesItsEntryEmpty)
{
    // 4000 and 3000 both round up to 4096. The null device fails to initialize a buffer of this
    // size, and one of size 0 as well.
    SceneToImageC* big = object(m_rScenes.scene(4000, 3000));
    SceneToImageC* empty = object(m_rScenes.scene(0, 0));
    big->initialize(NOTIFY_START, &m_rDevices, nullptr);
    EXPECT_EQ(big->get_buffer_index(), 0);
    EXPECT_EQ(empty->get_buffer_index(), 1);
    // Starting at -1 shows that the sizes are really written, since 0 is an expected answer
    // further down. They are reported even where the returned buffer is null.
    int32_t w = -1;
    int32_t h = -1;
    EXPECT_EQ(SceneToImageC::get_pool_buffer(0, &w, &h), nullptr);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);
    EXPECT_EQ(SceneToImageC::get_pool_buffer(1, &w, &h), nullptr);
    EXPECT_EQ(w, 0); // a side of 0 stays 0
    EXPECT_EQ(h, 0);
    // A buffer that fails is released before the next one is created. Its entry stays in the table
    // without a buffer, so the indices of later objects do not shift.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"device create_buffer", "buffer 4096x4096 init 1",
                                                    "~buffer 4096x4096", "device create_buffer",
                                                    "buffer 0x0 init 1", "~buffer 0x0"}));
    // The failed creation is not tried again on every frame: the pool counts as valid, and an
    // entry without a buffer is neither drawn into nor bound.
    big->evaluate(0, &m_rDevices, nullptr);
    big->bind_texture(m_rDevices.get_device(0), 0);
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(SceneToImageTest, FilesThatAreNoSceneGetNoIndex)
{
    // Three ways of having no nested scene: a handle to another kind of object, a handle to
    // nothing, and no handle at all.
    SceneToImageC* picture = object(m_rScenes.handle_for(new JPGImageC()));
    SceneToImageC* folder = object(m_rScenes.handle_for(nullptr));
    SceneToImageC* none = object(nullptr);
    SceneToImageC* scene = object(m_rScenes.scene(32, 32));
    scene->initialize(NOTIFY_START, &m_rDevices, nullptr);
    for (SceneToImageC* o : {picture, folder, none}) {
        // -1 means no buffer was assigned. The text answer is an empty string and not null, so
        // callers can print it unchecked.
        EXPECT_EQ(o->get_buffer_index(), -1);
        EXPECT_EQ(o->get_nested_scene(), nullptr);
        EXPECT_STREQ(o->get_info(), "");
        EXPECT_EQ(o->get_width(), 0.0f);
        EXPECT_EQ(o->get_height(), 0.0f);
        EXPECT_EQ(o->get_duration(nullptr), 0);
        EXPECT_EQ(o->get_end_label(nullptr), 0.0f);
    }
    // The three objects registered earlier take up no entries, so the scene still gets index 0.
    EXPECT_EQ(scene->get_buffer_index(), 0);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
}

// ---- drawing ----

TEST_F(SceneToImageTest, EvaluateDrawsTheNestedSceneIntoItsBuffer)
{
    // Effects start at 10: at time 100 each renders at 90, index 1 first.
    auto logged = [](const std::string& name) {
        // The name is captured by value because the returned function runs long after the argument
        // of logged is gone.
        return [name](int32_t t, DeviceSetC*, FrameTimeC*) {
            record_call("render " + name + " " + std::to_string(t));
        };
    };
    FileHandleC* file = m_rScenes.scene(640, 480, {logged("E0"), logged("E1")}, 10);
    NestedScenesC::scene_of(file)->set_layout_color(ColorC{0.25f, 0.5f, 0.75f, 1.0f});
    SceneToImageC* a = object(file);
    a->evaluate(100, &m_rDevices, nullptr);
    // The whole sequence in order. The scene is drawn with its own layout of 640 x 480 although
    // the buffer is 512 x 512, and the clear uses the layout colour set above. Afterwards the
    // viewport goes back to the buffer's size, and the render target is given back last, after
    // end_draw and flip.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{
                              "device create_buffer",
                              "buffer 512x512 init 1",
                              "device set_render_target buffer 512x512",
                              "device begin_draw",
                              "buffer 512x512 viewport set_layout 0 0 640 480",
                              "buffer 512x512 viewport set_viewport 0 0 640 480",
                              "device clear 15 0.25 0.5 0.75 1 1 0",
                              "device push_state",
                              "render E1 90",
                              "render E0 90",
                              "buffer 512x512 viewport set_layout 0 0 512 512",
                              "buffer 512x512 viewport set_viewport 0 0 512 512",
                              "device pop_state",
                              "device end_draw",
                              "device flip",
                              "device set_render_target none",
                          }));
}

TEST_F(SceneToImageTest, UninitialisedBufferIsGivenBackWithoutDrawing)
{
    SceneToImageC* a =
        object(m_rScenes.scene(64, 64, {[](int32_t, DeviceSetC*, FrameTimeC*) { record_call("render"); }}));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // Changes the state of a buffer that was built normally, so the pool stays valid and evaluate
    // finds the buffer but may not draw into it.
    SceneToImageC::get_pool_buffer(0)->set_state(1);
    take_calls();
    a->evaluate(0, &m_rDevices, nullptr);
    // The target is set before the state is looked at, so it has to be given back on this path
    // too. Neither begin_draw nor the effect is reached.
    EXPECT_EQ(take_calls(),
              (std::vector<std::string>{"device set_render_target buffer 64x64", "device set_render_target none"}));
}

TEST_F(SceneToImageTest, ANestedSceneThatShowsItselfIsNotDrawnAgain)
{
    // The nested scene's effect evaluates the picture it is part of, as an
    // R-Odava showing that picture would; a second object of the same scene
    // is refused as well.
    std::vector<SceneToImageC*> showing;
    int32_t renders = 0;
    // The effect captures the list by reference and the list is filled only later, because the
    // objects need the file and the file needs the effect first.
    FileHandleC* file = m_rScenes.scene(64, 64, {[&](int32_t t, DeviceSetC* devices, FrameTimeC* frameTime) {
                                            ++renders;
                                            for (SceneToImageC* o : showing)
                                                o->evaluate(t, devices, frameTime);
                                        }});
    SceneToImageC* a = object(file);
    SceneToImageC* b = object(file);
    showing = {a, b};
    // The effect calls evaluate on a and b while a is still drawing. Both calls return without
    // rendering, so the count is 1. That b is refused as well shows that the guard belongs to the
    // scene and not to the object.
    a->evaluate(5, &m_rDevices, nullptr);
    EXPECT_EQ(renders, 1);
    std::vector<std::string> log = take_calls();
    // The buffer is bound as target just once, so a refused call returns before it touches the
    // render target. Otherwise it would end the outer drawing's target early.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("device set_render_target buffer 64x64")), 1);
    EXPECT_EQ(log.back(), "device set_render_target none");
    // Once the outer drawing is over the scene is drawn again.
    b->evaluate(6, &m_rDevices, nullptr);
    EXPECT_EQ(renders, 2);
}

// ---- stored form ----

TEST_F(SceneToImageTest, StoredFormHoldsTheNameAndTheHandleId)
{
    FileHandleC* file = m_rScenes.scene(64, 64);
    file->set_id(7);
    SceneToImageC* a = object(file);
    // Longer than the stored form can hold: only the first 255 characters are written and come
    // back.
    a->set_name(std::string(300, 's').c_str());
    int32_t status = -1;
    const importtest::BytesT document = importtest::saved_form(a, &status);
    EXPECT_EQ(status, CHUNK_OK);
    const std::vector<importtest::ChunkC> chunks = importtest::inner_chunks(document);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].m_ui32Id, 0x1000u);
    EXPECT_EQ(chunks[0].m_ui32Version, 1u);
    // Expected body of 261 bytes: a 16-bit length with the low byte first (255, 0), 255 characters
    // without a terminator, then the handle id 7 in four bytes. The vector starts filled with 's'
    // and only its first two bytes are overwritten.
    importtest::BytesT body(2 + 255, 's');
    body[0] = 255;
    body[1] = 0;
    importtest::put_u32_field(body, 7);
    EXPECT_EQ(chunks[0].m_rBody, body);

    // Reading asks for the handle to be patched in later.
    SceneToImageC* back = object(nullptr);
    // CHUNK_END is the good result here: the reader came to the end of the chunks without an
    // error.
    const importtest::LoadResultC result = importtest::load_form(document, back);
    EXPECT_EQ(result.m_i32Status, CHUNK_END);
    EXPECT_EQ(std::string(back->get_file_name()), std::string(255, 's'));
    // The file holds only the id, so loading leaves the handle null and notes the id together with
    // the address of the object's own file field. Writing through that address sets the handle, so
    // the object must still exist when the patches are applied.
    ASSERT_EQ(result.m_pReader->get_file_patch_count(), 1u);
    EXPECT_EQ(result.m_pReader->get_file_patch_index(0), 7u);
    EXPECT_EQ(back->get_file(), nullptr);
    *result.m_pReader->get_file_patch_pointer(0) = file;
    EXPECT_EQ(back->get_file(), file);
}

TEST_F(SceneToImageTest, NoHandleIsStoredAsMinusOneAndPatchesNothing)
{
    SceneToImageC* a = object(nullptr);
    a->set_name("plain");
    const importtest::BytesT document = importtest::saved_form(a);
    const std::vector<importtest::ChunkC> chunks = importtest::inner_chunks(document);
    ASSERT_EQ(chunks.size(), 1u);
    // Length 5 in two bytes, the five characters, then -1 as four bytes of 0xFF. On loading, -1 is
    // not noted as a patch and the handle stays null.
    importtest::BytesT body = {5, 0, 'p', 'l', 'a', 'i', 'n', 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(chunks[0].m_rBody, body);
    SceneToImageC* back = object(nullptr);
    const importtest::LoadResultC result = importtest::load_form(document, back);
    EXPECT_EQ(result.m_i32Status, CHUNK_END);
    EXPECT_STREQ(back->get_file_name(), "plain");
    EXPECT_EQ(result.m_pReader->get_file_patch_count(), 0u);
}

TEST_F(SceneToImageTest, LoadSkipsOtherChunksAndStopsOnShortReads)
{
    const importtest::BytesT skipped = importtest::document_with([](ChunkWriterC* w) {
        // A chunk with the known id and version but with the text alone, so the four bytes of the
        // handle id are missing.
        importtest::put_text(w, 0x1000, "version one");
        w->start_chunk(0x1000, 2);
        w->write_text("version two");
        w->complete_chunk();
        w->start_chunk(0x2000, 1);
        w->write("abc", 3);
        w->complete_chunk();
    });
    SceneToImageC* a = object(nullptr);
    // The first chunk lacks its handle id: a short read, even though more
    // bytes follow in the next chunk.
    const importtest::LoadResultC shortRead = importtest::load_form(skipped, a);
    EXPECT_EQ(shortRead.m_i32Status, CHUNK_ERR_READ);
    EXPECT_EQ(shortRead.m_pReader->get_file_patch_count(), 0u);

    const importtest::BytesT good = importtest::document_with([](ChunkWriterC* w) {
        // Same id but version 2, which the loader passes over. Only the version 1 chunk after it
        // is read, so the name ends up as "kept" and its id 3 gives the single patch.
        w->start_chunk(0x1000, 2);
        w->write_text("version two");
        w->complete_chunk();
        w->start_chunk(0x1000, 1);
        w->write_text("kept");
        const uint8_t id[4] = {3, 0, 0, 0};
        w->write(id, 4);
        w->complete_chunk();
    });
    SceneToImageC* b = object(nullptr);
    const importtest::LoadResultC result = importtest::load_form(good, b);
    EXPECT_EQ(result.m_i32Status, CHUNK_END);
    EXPECT_STREQ(b->get_file_name(), "kept");
    EXPECT_EQ(result.m_pReader->get_file_patch_count(), 1u);
}

// ---- answers, copies, descriptor ----

TEST_F(SceneToImageTest, AnswersFromTheNestedScene)
{
    FileHandleC* file = m_rScenes.scene(640, 480);
    SceneC* scene = NestedScenesC::scene_of(file);
    scene->set_length(20480);
    // With this timing the length of 20480 reads as label 160, which is 128 units of length to one
    // label step.
    scene->set_timing(120, 4, 2, 4);
    SceneToImageC* a = object(file);
    EXPECT_STREQ(a->get_info(), "640 x 480");
    EXPECT_EQ(a->get_nested_scene(), scene);
    EXPECT_EQ(a->get_width(), 640.0f);
    EXPECT_EQ(a->get_height(), 480.0f);
    EXPECT_EQ(a->get_duration(nullptr), 20480);
    EXPECT_EQ(a->get_start_label(nullptr), 0.0f);
    EXPECT_EQ(a->get_end_label(nullptr), 160.0f);
    // The picture exists only in the device's buffer, so all answers about pixel data in memory
    // are zero or null, while width and height come from the scene's layout.
    EXPECT_EQ(a->get_data_width(), 0);
    EXPECT_EQ(a->get_data_height(), 0);
    EXPECT_EQ(a->get_data_pitch(), 0);
    EXPECT_EQ(a->get_data_bpp(), 0);
    EXPECT_EQ(a->get_data(), nullptr);
    EXPECT_EQ(a->get_reference_file_count(), 1);
    EXPECT_EQ(a->get_reference_file(0), file);
    EXPECT_EQ(a->get_reference_file(1), nullptr);
    EXPECT_EQ(a->get_class_id(), ClassIdentC(0, 12));
    EXPECT_STREQ(a->get_class_name(), "Scene to Image");
    EXPECT_EQ(a->get_super_class_id(), FamilyIdentC(0x2000001));
    EXPECT_EQ(a->get_default_effect(), ClassIdentC(0, 100));
    // False even for the object itself, so equals cannot be used to recognise the same object.
    EXPECT_FALSE(a->equals(a));
    EXPECT_TRUE(a->can_create_new());
    EXPECT_TRUE(a->create_new(0));
    EXPECT_STREQ(a->get_file_name(), "Scene to Image");
    EXPECT_EQ(object(nullptr)->get_reference_file_count(), 0);
}

TEST_F(SceneToImageTest, UndoCopiesAreNotRegisteredAndCopyTheFields)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    a->set_name("original");
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_TRUE(SceneToImageC::is_pool_valid());
    {
        // The copy takes over the file, the name and the buffer index, but the instance count
        // stays at 1. If copies were counted, making one would invalidate the pool.
        ObjectP undo(static_cast<SceneToImageC*>(a->make_undo_copy()));
        EXPECT_EQ(SceneToImageC::get_instance_count(), 1);
        EXPECT_EQ(undo->get_file(), a->get_file());
        EXPECT_STREQ(undo->get_file_name(), "original");
        EXPECT_EQ(undo->get_buffer_index(), 0);
    }
    // Releasing the copy has left the pool as it was; the buffers still belong to the registered
    // object.
    EXPECT_TRUE(SceneToImageC::is_pool_valid());
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);

    // create (slot 0) registers, at the end.
    m_rObjects.emplace_back(a->create());
    EXPECT_EQ(SceneToImageC::get_instance_count(), 2);
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
    m_rObjects.back()->restore(a);
    EXPECT_STREQ(m_rObjects.back()->get_file_name(), "original");
}

// The descriptor's fixed values are in tests/classes/builtin_classes_test.cpp.
TEST(SceneToImageDescriptor, CreatesAnObjectThatCountsAsAnInstance)
{
    // Runs without the fixture, so the count of 1 holds only if the tests before it have released
    // all their objects.
    ObjectP made(static_cast<SceneToImageC*>(scene_to_image_class_desc()->create()));
    EXPECT_EQ(SceneToImageC::get_instance_count(), 1);
    EXPECT_EQ(made->get_buffer_index(), -1);
    // Released by hand, because at the end of the scope it would be too late for the count below.
    made.reset();
    EXPECT_EQ(SceneToImageC::get_instance_count(), 0);
}

} // namespace
