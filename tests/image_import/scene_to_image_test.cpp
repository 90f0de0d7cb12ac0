// "Scene to Image" without OpenGL: a test graphics device whose buffers are
// plain objects logging what is asked of them. The pool rules (sizes,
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
#include "document/device_set.h"
#include "foundation/chunk_status.h"
#include "device/graphics_device_base.h"
#include "device/render_buffer_base.h"
#include "device/viewport_base.h"
#include "import_test_support.h"
#include "nested_scene_support.h"

namespace {

using importtest::NestedScenesC;

// Tests the object that draws a nested scene into a pooled buffer, using a fake device, buffer and
// viewport that write each interesting call as a line of text into one shared log. A test makes
// objects through the fixture, triggers `initialize`, `evaluate` or `bind_texture`, then takes the
// log and compares it with the expected lines in order. The pool and the instance count are static
// in the tested class, so the fixture checks that both are empty before and after its tests. The
// later tests cover the stored form, the plain answers, copies and the class descriptor.
std::vector<std::string>& log_lines()
{
    static std::vector<std::string> s_rLog;
    return s_rLog;
}

void log_line(const std::string& line) { log_lines().push_back(line); }

std::string box_text(const Box2C& b)
{
    char text[96];
    // %g leaves out trailing zeros, so 640.0f is logged as "640" and expected lines can be written
    // with plain integers.
    std::snprintf(text, sizeof text, "%g %g %g %g", b.m_rFirst.x, b.m_rFirst.y, b.m_rSecond.x, b.m_rSecond.y);
    return text;
}

// Logs layout and viewport changes under its owner's name.
class LogViewportC : public ViewportBaseC {
public:
    // The owner's name tells a buffer's viewport from the window's in the log.
    explicit LogViewportC(std::string owner) : m_sOwner(std::move(owner)) {}
    DeviceBaseC* create() override { return new LogViewportC(m_sOwner); }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_VIEWPORT; }
    const char* get_class_name() override { return "log viewport"; }
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    void set_perspective(const Box2C&, float, float, float, float) override {}
    void set_ortho(const Box2C&, float, float, float, float, float, float) override {}
    void set_ortho_pixel(const Box2C&, float, float) override {}
    Vec2C client_to_layout(const Vec2C& p) override { return p; }
    Vec2C layout_to_client(const Vec2C& p) override { return p; }
    Vec2C delta_client_to_layout(const Vec2C& d) override { return d; }
    Vec2C delta_layout_to_client(const Vec2C& d) override { return d; }
    Box2C* get_viewport() override { return &m_rViewport; }
    Box2C* get_layout() override { return &m_rLayout; }
    int32_t get_width() override { return 0; }
    int32_t get_height() override { return 0; }
    float get_pixel_aspect() override { return 1.0f; }
    void set_pixel_aspect(float) override {}
    void set_dimension(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(const Box2C& box) override
    {
        m_rViewport = box;
        log_line(m_sOwner + " viewport " + box_text(box));
    }
    void set_layout(const Box2C& box) override
    {
        m_rLayout = box;
        log_line(m_sOwner + " layout " + box_text(box));
    }
    void apply() override {}

    // Public so that `LogBufferC::init` can set both boxes without adding log lines.
    Box2C m_rViewport;
    Box2C m_rLayout;

private:
    std::string m_sOwner;
};

// A buffer that logs; `init` fails for sides of 0 or above 2048.
class LogBufferC : public RenderBufferBaseC {
public:
    // State 1 means not ready. Only a successful `init` sets it to 0 here.
    LogBufferC() : m_rView("buffer") { set_state(1); }
    // The destructor's line is how tests see that a buffer was deleted; it names the size last
    // passed to `init`.
    ~LogBufferC() override { log_line("release " + size_text()); }
    DeviceBaseC* create() override { return new LogBufferC(); }
    ClassIdentC get_class_id() override { return ClassIdentC(0x7E57, 3); }
    const char* get_class_name() override { return "log buffer"; }
    DeviceBaseC* get_interface(const FamilyIdentC& family) override
    {
        return family == FamilyIdentC(FAMILY_VIEWPORT) ? &m_rView : nullptr;
    }
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    void set_device(GraphicsDeviceBaseC*) override {}
    bool init(int32_t mode, int32_t width, int32_t height) override
    {
        // Stored before the range check, so a refused size still shows up in both the "init" and
        // the "release" line.
        m_i32Width = width;
        m_i32Height = height;
        log_line("init " + std::to_string(mode) + " " + size_text());
        // A refused size leaves the state at 1, which gives the pool tests a buffer that cannot be
        // initialised.
        if (width <= 0 || height <= 0 || width > 2048 || height > 2048)
            return false;
        // Assigned directly instead of through the setters, so the log holds only viewport changes
        // requested from outside.
        m_rView.m_rLayout = m_rView.m_rViewport = Box2C(Vec2C(0, 0), Vec2C(float(width), float(height)));
        set_state(0);
        return true;
    }
    void flush() override {}
    void bind_texture(DeviceBaseC*, uint32_t flags) override
    {
        log_line("bind " + size_text() + " flags " + std::to_string(flags));
    }
    void read_pixels(int32_t, void*) override {}

    std::string size_text() const { return std::to_string(m_i32Width) + "x" + std::to_string(m_i32Height); }

private:
    LogViewportC m_rView;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

class LogDeviceC : public GraphicsDeviceBaseC {
public:
    LogDeviceC() : m_rView("window") {}
    DeviceBaseC* create() override { return new LogDeviceC(); }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; }
    const char* get_class_name() override { return "log device"; }
    DeviceBaseC* get_interface(const FamilyIdentC& family) override
    {
        if (family != FamilyIdentC(FAMILY_VIEWPORT))
            return nullptr;
        // While a target is set, the device answers with that buffer's viewport. Layout changes
        // made during drawing therefore appear as "buffer ..." lines, and a "window ..." line
        // would reveal a change made without a target.
        return m_pTarget ? m_pTarget->get_interface(family) : &m_rView;
    }
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    bool init_device(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, DeviceNotifyC*) override
    {
        return true;
    }
    void close_device() override {}
    void flip() override { log_line("flip"); }
    void activate() override {}
    DeviceWindowC* get_window() override { return nullptr; }
    bool configure() override { return true; }
    bool set_fullscreen(int32_t, int32_t, int32_t) override { return true; }
    bool set_windowed() override { return true; }
    void clear(uint32_t flags, const ColorC* c, float depth, int32_t stencil) override
    {
        char text[128];
        // Prints flags, the four colour parts, depth and stencil in that order, as in "clear 15
        // 0.25 0.5 0.75 1 1 0". The colour is read without a check, so it must not be null.
        std::snprintf(text, sizeof text, "clear %u %g %g %g %g %g %d", flags, c->r, c->g, c->b, c->a, depth,
                      stencil);
        log_line(text);
    }
    void begin_draw() override { log_line("begin_draw"); }
    void end_draw() override { log_line("end_draw"); }
    void push_state() override { log_line("push_state"); }
    void pop_state() override { log_line("pop_state"); }
    void set_size(int32_t, int32_t, int32_t, int32_t) override {}
    RenderBufferBaseC* create_buffer() override
    {
        log_line("create_buffer");
        // Handed out before `init`, so the buffer is still 0x0 and in state 1.
        return new LogBufferC();
    }
    RenderBufferBaseC* set_render_target(RenderBufferBaseC* buffer) override
    {
        // The cast holds because the buffers given to this device come from its own
        // `create_buffer`.
        log_line(buffer ? "target " + static_cast<LogBufferC*>(buffer)->size_text() : std::string("target none"));
        // Returns the earlier target, so a caller can put it back.
        RenderBufferBaseC* previous = m_pTarget;
        m_pTarget = buffer;
        return previous;
    }

private:
    LogViewportC m_rView;
    RenderBufferBaseC* m_pTarget = nullptr;
};

struct ReleaseC {
    // Smart pointers to these objects must call `release` instead of `delete`, as the block
    // decides what giving it up means.
    void operator()(SharedBlockC* block) const { block->release(); }
};
using ObjectP = std::unique_ptr<SceneToImageC, ReleaseC>;

// Fixture for the pool, drawing and stored form tests. It owns the objects under test, and its
// checks on the static counters keep one test's leftovers from changing the next one's indexes.
class SceneToImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, whose expected indexes and counts assume an
        // empty start.
        ASSERT_EQ(SceneToImageC::get_instance_count(), 0);
        ASSERT_EQ(SceneToImageC::get_pool_size(), 0);
        // The previous test's `TearDown` may have logged "release" lines after its last look at
        // the log.
        log_lines().clear();
        m_rDevices.register_interface(new LogDeviceC());
    }
    void TearDown() override
    {
        // Objects must go before the counts are checked, since the last one to go empties the
        // pool.
        m_rObjects.clear();
        EXPECT_EQ(SceneToImageC::get_instance_count(), 0);
        EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
    }

    SceneToImageC* object(FileHandleC* file)
    {
        // The fixture keeps ownership; the returned pointer stays valid until `drop` or
        // `TearDown`, even when the vector grows. Creation order matters, because pool entries are
        // given out in that order.
        m_rObjects.emplace_back(new SceneToImageC());
        m_rObjects.back()->set_file(file);
        return m_rObjects.back().get();
    }
    // Gives back the i-th object made by `object`.
    void drop(size_t i) { m_rObjects[i].reset(); }

    // Log lines from `from` on, and forgets them.
    static std::vector<std::string> take_log()
    {
        std::vector<std::string> out;
        // Swapping with an empty vector empties the log in the same step, so the next check sees
        // only what happened since.
        out.swap(log_lines());
        return out;
    }

    NestedScenesC m_rScenes;
    DeviceSetC m_rDevices;
    // Declared last, so the objects would also be destroyed before the devices and scenes they
    // use.
    std::vector<ObjectP> m_rObjects;
};

// ---- the pool ----

TEST_F(SceneToImageTest, SizesThatRoundAlikeShareOneBuffer)
{
    // 640 rounds down and 480 rounds up, both to 512, so this scene needs the same buffer size as
    // the 512 x 512 one.
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    SceneToImageC* b = object(m_rScenes.scene(512, 512));
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
    // One object's start rebuilds the pool for all registered objects, which is why `b` has an
    // index without being initialised itself.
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
    // One create and one init for two objects prove the sharing; the 1 after "init" is the mode.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"create_buffer", "init 1 512x512"}));

    // A valid pool is left alone; other reasons never rebuild.
    b->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // Registering another object makes the pool invalid again. The device-change call after it
    // must neither log anything nor make the pool valid.
    object(m_rScenes.scene(300, 200));
    a->initialize(NOTIFY_DEVICE_CHANGED, &m_rDevices, nullptr);
    EXPECT_TRUE(take_log().empty());
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
}

TEST_F(SceneToImageTest, RebuildKeepsBuffersOfSizesStillNeeded)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // The address is kept to tell a reused buffer from a new one of equal size.
    RenderBufferBaseC* first = SceneToImageC::get_pool_buffer(0);
    take_log();

    // A new size: one new buffer, the old one stays where it was.
    SceneToImageC* c = object(m_rScenes.scene(300, 200));
    // `evaluate` rebuilds an invalid pool before it draws, so the log starts with the buffer for
    // the new object and goes on with drawing lines that are not compared here.
    a->evaluate(0, &m_rDevices, nullptr);
    EXPECT_EQ(c->get_buffer_index(), 1);
    EXPECT_EQ(SceneToImageC::get_pool_buffer(0), first);
    std::vector<std::string> log = take_log();
    // Stops the test before the indexing below could run past a short log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "create_buffer");
    EXPECT_EQ(log[1], "init 1 256x256");
}

TEST_F(SceneToImageTest, ClearedBlockFlagLeavesTheObjectOutAndItKeepsItsIndex)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    // A second size gives a second entry: index 0 is 512x512 and index 1 is 256x256.
    SceneToImageC* b = object(m_rScenes.scene(256, 256));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(a->get_buffer_index(), 0);
    ASSERT_EQ(b->get_buffer_index(), 1);
    RenderBufferBaseC* small = SceneToImageC::get_pool_buffer(1);
    take_log();

    a->set_block_flag(false);
    EXPECT_EQ(a->get_block_flag(), 0);
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
    // The rebuild passes over `a`. The 256x256 buffer moves from entry 1 to entry 0 without being
    // created anew, and the 512x512 one, needed by nobody, is released.
    b->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // The index of an object left out is not reset: it still says 0, although entry 0 now holds
    // the buffer of `b`.
    EXPECT_EQ(a->get_buffer_index(), 0);
    EXPECT_EQ(b->get_buffer_index(), 0);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
    EXPECT_EQ(SceneToImageC::get_pool_buffer(0), small);
    EXPECT_EQ(take_log(), std::vector<std::string>{"release 512x512"});

    // Setting the flag again (to any value) invalidates the pool.
    a->set_block_flag(true);
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
}

TEST_F(SceneToImageTest, IndexBeyondThePoolBindsNothing)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    SceneToImageC* b = object(m_rScenes.scene(256, 256));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // With `b` left out, the next rebuild shrinks the pool to one entry while `b` keeps index 1,
    // one past the end.
    b->set_block_flag(false);
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 1);
    ASSERT_EQ(b->get_buffer_index(), 1);
    take_log();

    DeviceBaseC* device = m_rDevices.get_device(0);
    b->bind_texture(device, IMAGE_FLAG_CLAMP | IMAGE_FLAG_LINEAR);
    // The pool is still valid, so nothing is rebuilt, and the index out of range ends the call
    // before a target is set.
    b->evaluate(0, &m_rDevices, nullptr);
    EXPECT_TRUE(take_log().empty());
    a->bind_texture(device, IMAGE_FLAG_CLAMP | IMAGE_FLAG_LINEAR);
    // The flags reach the buffer unchanged; the two combined print as 48.
    EXPECT_EQ(take_log(), std::vector<std::string>{"bind 512x512 flags 48"});
}

TEST_F(SceneToImageTest, LastObjectGoneReleasesEveryBuffer)
{
    object(m_rScenes.scene(640, 480));
    object(m_rScenes.scene(100, 100));
    m_rObjects[0]->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 2);
    take_log();

    // Dropping one of two objects keeps both buffers, even the 512x512 one that only this object
    // used. Releasing waits for the last object.
    drop(0);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 2);
    EXPECT_TRUE(take_log().empty());
    drop(1);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
    // The buffers go in the order of their entries.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"release 512x512", "release 128x128"}));

    // A new object builds the pool again on its first evaluate.
    SceneToImageC* c = object(m_rScenes.scene(640, 480));
    c->evaluate(0, &m_rDevices, nullptr);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
    const std::vector<std::string> log = take_log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "create_buffer");
}

TEST_F(SceneToImageTest, WithoutADeviceThePoolStaysEmptyUntilTheNextChange)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 1);
    // The new object makes the pool invalid; otherwise the call with the empty device set would
    // leave the pool as it is.
    SceneToImageC* b = object(m_rScenes.scene(128, 128));
    take_log();

    // Buffers taken over are released with the dropped table.
    DeviceSetC none;
    b->initialize(NOTIFY_START, &none, nullptr);
    EXPECT_TRUE(SceneToImageC::is_pool_valid());
    EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
    EXPECT_EQ(take_log(), std::vector<std::string>{"release 512x512"});
    // The pool counts as valid: a device alone does not rebuild it.
    a->evaluate(0, &m_rDevices, nullptr);
    // An empty pool that counts as valid is not an error: drawing and binding just do nothing.
    a->bind_texture(m_rDevices.get_device(0), 0);
    EXPECT_TRUE(take_log().empty());

    // One more object invalidates the pool again, so `evaluate`, now with a device, builds three
    // entries: 512x512, 128x128 and 64x64.
    object(m_rScenes.scene(64, 64));
    a->evaluate(0, &m_rDevices, nullptr);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 3);
}

TEST_F(SceneToImageTest, BufferThatCannotBeInitialisedLeavesItsEntryEmpty)
{
    // 4000 and 3000 both become 4096, although 2048 is nearer to 3000. That lies above the test
    // buffer's limit of 2048.
    SceneToImageC* big = object(m_rScenes.scene(4000, 3000));
    SceneToImageC* empty = object(m_rScenes.scene(0, 0));
    big->initialize(NOTIFY_START, &m_rDevices, nullptr);
    EXPECT_EQ(big->get_buffer_index(), 0);
    EXPECT_EQ(empty->get_buffer_index(), 1);
    int32_t w = -1;
    int32_t h = -1;
    // A failed buffer still keeps its entry and rounded size, so later indexes do not shift and
    // the size can be asked for although the pointer is null.
    EXPECT_EQ(SceneToImageC::get_pool_buffer(0, &w, &h), nullptr);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);
    EXPECT_EQ(SceneToImageC::get_pool_buffer(1, &w, &h), nullptr);
    EXPECT_EQ(w, 0); // a side of 0 stays 0
    EXPECT_EQ(h, 0);
    // Each failed buffer is released at once, before the next one is created.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"create_buffer", "init 1 4096x4096", "release 4096x4096",
                                                    "create_buffer", "init 1 0x0", "release 0x0"}));
    // The pool is valid despite its null entries, so there is no second attempt to create them,
    // and both calls return without touching the device.
    big->evaluate(0, &m_rDevices, nullptr);
    big->bind_texture(m_rDevices.get_device(0), 0);
    EXPECT_TRUE(take_log().empty());
}

TEST_F(SceneToImageTest, FilesThatAreNoSceneGetNoIndex)
{
    // Three ways of having no scene: a handle to another kind of content, a handle with no
    // content, and no handle at all.
    SceneToImageC* picture = object(m_rScenes.handle_for(new JPGImageC()));
    SceneToImageC* folder = object(m_rScenes.handle_for(nullptr));
    SceneToImageC* none = object(nullptr);
    SceneToImageC* scene = object(m_rScenes.scene(32, 32));
    scene->initialize(NOTIFY_START, &m_rDevices, nullptr);
    for (SceneToImageC* o : {picture, folder, none}) {
        EXPECT_EQ(o->get_buffer_index(), -1);
        EXPECT_EQ(o->get_nested_scene(), nullptr);
        EXPECT_STREQ(o->get_info(), "");
        EXPECT_EQ(o->get_width(), 0.0f);
        EXPECT_EQ(o->get_height(), 0.0f);
        EXPECT_EQ(o->get_duration(nullptr), 0);
        EXPECT_EQ(o->get_end_label(nullptr), 0.0f);
    }
    // The three objects made earlier take no entries, so the scene made last still gets index 0.
    EXPECT_EQ(scene->get_buffer_index(), 0);
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);
}

// ---- drawing ----

TEST_F(SceneToImageTest, EvaluateDrawsTheNestedSceneIntoItsBuffer)
{
    // Effects start at 10: at time 100 each renders at 90, index 1 first.
    auto logged = [](const std::string& name) {
        // The name is captured by value because the effect runs long after `logged` has returned.
        return [name](int32_t t, DeviceSetC*, FrameTimeC*) { log_line("render " + name + " " + std::to_string(t)); };
    };
    FileHandleC* file = m_rScenes.scene(640, 480, {logged("E0"), logged("E1")}, 10);
    NestedScenesC::scene_of(file)->set_layout_color(ColorC{0.25f, 0.5f, 0.75f, 1.0f});
    SceneToImageC* a = object(file);
    // No `initialize` comes first, so the log also shows `evaluate` building the pool.
    a->evaluate(100, &m_rDevices, nullptr);
    // The order is the point of this test. The target is set first so that viewport calls reach
    // the buffer; the layout is the scene's 640 x 480 while effects draw, then returns to the
    // buffer's 512 x 512 before the state is popped. The target is taken away last, after the
    // flip.
    EXPECT_EQ(take_log(), (std::vector<std::string>{
                              "create_buffer",
                              "init 1 512x512",
                              "target 512x512",
                              "begin_draw",
                              "buffer layout 0 0 640 480",
                              "buffer viewport 0 0 640 480",
                              "clear 15 0.25 0.5 0.75 1 1 0",
                              "push_state",
                              "render E1 90",
                              "render E0 90",
                              "buffer layout 0 0 512 512",
                              "buffer viewport 0 0 512 512",
                              "pop_state",
                              "end_draw",
                              "flip",
                              "target none",
                          }));
}

TEST_F(SceneToImageTest, UninitialisedBufferIsGivenBackWithoutDrawing)
{
    SceneToImageC* a = object(m_rScenes.scene(64, 64, {[](int32_t, DeviceSetC*, FrameTimeC*) { log_line("render"); }}));
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // Marks a buffer that the pool still holds as not ready.
    SceneToImageC::get_pool_buffer(0)->set_state(1);
    take_log();
    a->evaluate(0, &m_rDevices, nullptr);
    // The target is set even for a buffer that is not ready, so it must be taken away again on
    // this path too; otherwise later drawing would land in the buffer.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"target 64x64", "target none"}));
}

TEST_F(SceneToImageTest, ANestedSceneThatShowsItselfIsNotDrawnAgain)
{
    // The nested scene's effect evaluates the picture it is part of, as an
    // R-Odava showing that picture would; a second object of the same scene
    // is refused as well.
    std::vector<SceneToImageC*> showing;
    int32_t renders = 0;
    // The effect captures `showing` by reference, as the objects can only be made once the file
    // exists. The list is filled before the first `evaluate`.
    FileHandleC* file = m_rScenes.scene(64, 64, {[&](int32_t t, DeviceSetC* devices, FrameTimeC* frameTime) {
                                            ++renders;
                                            // Both calls must return at once. Without the guard
                                            // each would render the scene again, which calls them
                                            // again, without end.
                                            for (SceneToImageC* o : showing)
                                                o->evaluate(t, devices, frameTime);
                                        }});
    SceneToImageC* a = object(file);
    SceneToImageC* b = object(file);
    showing = {a, b};
    a->evaluate(5, &m_rDevices, nullptr);
    EXPECT_EQ(renders, 1);
    std::vector<std::string> log = take_log();
    // A single target line shows that the inner calls are refused before they touch the device, so
    // the outer drawing keeps its target.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("target 64x64")), 1);
    EXPECT_EQ(log.back(), "target none");
    // Once the outer drawing is over the scene is drawn again.
    b->evaluate(6, &m_rDevices, nullptr);
    // This drawing also makes the two inner calls, and again they add no render: the count rises
    // from 1 to 2.
    EXPECT_EQ(renders, 2);
}

// ---- stored form ----

TEST_F(SceneToImageTest, StoredFormHoldsTheNameAndTheHandleId)
{
    FileHandleC* file = m_rScenes.scene(64, 64);
    // The stored form holds this id in place of the pointer.
    file->set_id(7);
    SceneToImageC* a = object(file);
    // Longer than the 255 characters that are stored, to show the cut.
    a->set_name(std::string(300, 's').c_str());
    int32_t status = -1;
    const importtest::BytesT document = importtest::saved_form(a, &status);
    EXPECT_EQ(status, CHUNK_OK);
    const std::vector<importtest::ChunkC> chunks = importtest::inner_chunks(document);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].m_ui32Id, 0x1000u);
    EXPECT_EQ(chunks[0].m_ui32Version, 1u);
    // Two length bytes, low byte first (255, 0), then 255 characters without a terminator, then
    // the handle id.
    importtest::BytesT body(2 + 255, 's');
    body[0] = 255;
    body[1] = 0;
    importtest::put_u32_field(body, 7);
    EXPECT_EQ(chunks[0].m_rBody, body);

    // Reading asks for the handle to be patched in later.
    SceneToImageC* back = object(nullptr);
    const importtest::LoadResultC result = importtest::load_form(document, back);
    // Loading goes on until the chunks run out, so success shows as CHUNK_END and not CHUNK_OK.
    EXPECT_EQ(result.m_i32Status, CHUNK_END);
    EXPECT_EQ(std::string(back->get_file_name()), std::string(255, 's'));
    // The reader remembers id 7 together with the address of the object's handle field. Writing
    // through that address below plays the part of the later patching, and `get_file` then shows
    // that it was the right field.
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
    // Length 5, the five letters, then -1 as four FF bytes.
    importtest::BytesT body = {5, 0, 'p', 'l', 'a', 'i', 'n', 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(chunks[0].m_rBody, body);
    SceneToImageC* back = object(nullptr);
    const importtest::LoadResultC result = importtest::load_form(document, back);
    EXPECT_EQ(result.m_i32Status, CHUNK_END);
    EXPECT_STREQ(back->get_file_name(), "plain");
    // Reading -1 must not ask for a patch, as no handle has that id.
    EXPECT_EQ(result.m_pReader->get_file_patch_count(), 0u);
}

TEST_F(SceneToImageTest, LoadSkipsOtherChunksAndStopsOnShortReads)
{
    const importtest::BytesT skipped = importtest::document_with([](ChunkWriterC* w) {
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
    // Loading stops at the error, and the chunk that failed has left no patch request behind.
    EXPECT_EQ(shortRead.m_i32Status, CHUNK_ERR_READ);
    EXPECT_EQ(shortRead.m_pReader->get_file_patch_count(), 0u);

    const importtest::BytesT good = importtest::document_with([](ChunkWriterC* w) {
        w->start_chunk(0x1000, 2);
        w->write_text("version two");
        w->complete_chunk();
        // Same id as the chunk before it, but version 1, the one that is read. The name "kept"
        // shows that the version 2 text was ignored and that skipping it left the reader at the
        // start of this chunk.
        w->start_chunk(0x1000, 1);
        w->write_text("kept");
        // Handle id 3, low byte first.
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
    // The duration gives this length back unchanged, while the end label is 160 for the same
    // length under the timing set next.
    scene->set_length(20480);
    scene->set_timing(120, 4, 2, 4);
    SceneToImageC* a = object(file);
    EXPECT_STREQ(a->get_info(), "640 x 480");
    EXPECT_EQ(a->get_nested_scene(), scene);
    EXPECT_EQ(a->get_width(), 640.0f);
    EXPECT_EQ(a->get_height(), 480.0f);
    EXPECT_EQ(a->get_duration(nullptr), 20480);
    EXPECT_EQ(a->get_start_label(nullptr), 0.0f);
    EXPECT_EQ(a->get_end_label(nullptr), 160.0f);
    // The object has no pixels in memory to offer, so size, pitch and depth are 0 and the data
    // pointer is null, although width and height above come from the scene.
    EXPECT_EQ(a->get_data_width(), 0);
    EXPECT_EQ(a->get_data_height(), 0);
    EXPECT_EQ(a->get_data_pitch(), 0);
    EXPECT_EQ(a->get_data_bpp(), 0);
    EXPECT_EQ(a->get_data(), nullptr);
    EXPECT_EQ(a->get_reference_file_count(), 1);
    EXPECT_EQ(a->get_reference_file(0), file);
    // An index past the single reference gives null.
    EXPECT_EQ(a->get_reference_file(1), nullptr);
    EXPECT_EQ(a->get_class_id(), ClassIdentC(0, 12));
    EXPECT_STREQ(a->get_class_name(), "Scene to Image");
    EXPECT_EQ(a->get_super_class_id(), FamilyIdentC(0x2000001));
    EXPECT_EQ(a->get_default_effect(), ClassIdentC(0, 100));
    // False even for the object itself, so `equals` cannot be used to find duplicates.
    EXPECT_FALSE(a->equals(a));
    EXPECT_TRUE(a->can_create_new());
    // Replaces the name with the class name, which the next check reads back.
    EXPECT_TRUE(a->create_new(0));
    EXPECT_STREQ(a->get_file_name(), "Scene to Image");
    EXPECT_EQ(object(nullptr)->get_reference_file_count(), 0);
}

TEST_F(SceneToImageTest, UndoCopiesAreNotRegisteredAndCopyTheFields)
{
    SceneToImageC* a = object(m_rScenes.scene(640, 480));
    a->set_name("original");
    a->initialize(NOTIFY_START, &m_rDevices, nullptr);
    // The pool must be valid here, or the check after the block could not show that the copy left
    // it alone.
    ASSERT_TRUE(SceneToImageC::is_pool_valid());
    {
        // The block ends the copy's life before the pool is checked again.
        ObjectP undo(static_cast<SceneToImageC*>(a->make_undo_copy()));
        // The copy is not counted, so giving it up neither invalidates the pool nor releases
        // buffers as the last object would.
        EXPECT_EQ(SceneToImageC::get_instance_count(), 1);
        EXPECT_EQ(undo->get_file(), a->get_file());
        EXPECT_STREQ(undo->get_file_name(), "original");
        // The index is copied with the other fields, so the copy refers to the same pool entry.
        EXPECT_EQ(undo->get_buffer_index(), 0);
    }
    EXPECT_TRUE(SceneToImageC::is_pool_valid());
    EXPECT_EQ(SceneToImageC::get_pool_size(), 1);

    // create (slot 0) registers, at the end.
    m_rObjects.emplace_back(a->create());
    EXPECT_EQ(SceneToImageC::get_instance_count(), 2);
    // Unlike the undo copy, an object from `create` counts as an instance and makes the pool
    // invalid.
    EXPECT_FALSE(SceneToImageC::is_pool_valid());
    m_rObjects.back()->restore(a);
    EXPECT_STREQ(m_rObjects.back()->get_file_name(), "original");
}

TEST(SceneToImageDescriptor, AnswersItsFixedValuesAndIsRegisteredWithTheScenePlugIn)
{
    // The descriptor is compared by address at the end, so this function and the plug-in's table
    // must hand out the same object.
    PluginClass::ClassDescC* desc = scene_to_image_class_desc();
    EXPECT_EQ(desc->get_class_type(), 4);
    EXPECT_EQ(desc->get_class_id(), ClassIdentC(0, 12));
    EXPECT_EQ(desc->get_super_class_id(), FamilyIdentC(FAMILY_IMAGE));
    EXPECT_STREQ(desc->get_name(), "Scene to Image");
    EXPECT_STREQ(desc->get_description(), "Scene to Image");
    EXPECT_STREQ(desc->get_help_file(), "int://SceneToImageImport.html");
    EXPECT_STREQ(desc->get_author(), zx::BUILD_AUTHOR);
    EXPECT_STREQ(desc->get_rights_notice(), zx::BUILD_RIGHTS);
    EXPECT_STREQ(desc->get_web_address(), zx::BUILD_WEB);
    EXPECT_EQ(desc->get_extension_count(), 0);
    EXPECT_EQ(desc->get_extension(0), nullptr);
    EXPECT_EQ(desc->get_required_device_count(), 0);
    // Although the count is 0, index 0 must return a valid pointer to the null class id, because
    // it is dereferenced.
    EXPECT_EQ(*desc->get_required_device(0), CLASSID_NULL);

    ObjectP made(static_cast<SceneToImageC*>(desc->create()));
    // This test runs without the fixture, so a count of 1 also relies on earlier tests having
    // released their objects.
    EXPECT_EQ(SceneToImageC::get_instance_count(), 1);
    EXPECT_EQ(made->get_buffer_index(), -1);
    // Released by hand so that the count can be checked while the test still runs.
    made.reset();
    EXPECT_EQ(SceneToImageC::get_instance_count(), 0);

    // Between "Scene" and "Scene Effect" in the plug-in's table.
    ASSERT_EQ(zx::scene_plugin_class_count(), 3);
    EXPECT_EQ(zx::scene_plugin_class(1), desc);
}

} // namespace
