// Small fixtures for document and loading tests: a recording effect, a test
// graphics device (class id of the OpenGL device) with a recording viewport
// and GUI drawing interface, an undo recorder, and helpers that write raw
// chunks or an object's stored form through the memory writer and read it
// back through the memory reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/class_desc.h"
#include "classes/class_registry.h"
#include "document/editable_block.h"
#include "document/effect.h"
#include "document/importable.h"
#include "foundation/memory_chunk_writer.h"
#include "device/draw_helper_base.h"
#include "device/graphics_device_base.h"
#include "device/viewport_base.h"

class ImportListC;
class SceneC;

namespace zxtest {

// What the recording classes saw, in order ("render A 10", "~A", ...).
std::vector<std::string>& event_log();

// An effect that logs every render with its name and local time, and its
// destruction. Body: chunk 0x1000 with the effect base part.
class RecordingEffectC : public EffectC {
public:
    static const ClassIdentC CLASS_ID;

    RecordingEffectC() = default;
    explicit RecordingEffectC(EditableBlockC* live) : EffectC(live) {}
    ~RecordingEffectC() override;

    RecordingEffectC* create() override { return new RecordingEffectC(); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new RecordingEffectC(live); }
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_param_group_count() override { return 0; }
    ParamGroupC* get_param_group(int32_t) override { return nullptr; }
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Recording Effect"; }
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    bool hit_test(const Vec2C&) override { return false; }
    void initialize(uint32_t reason, DeviceSetC*, FrameTimeC*) override;
    void render(int32_t time, DeviceSetC*, FrameTimeC*) override;
    Box2C get_bbox() override { return {}; }
    Affine2C* get_transform() override { return &m_rTM; }

private:
    Affine2C m_rTM;
};

// An importable with a name as its file, stored in chunk 0x1000 as a string;
// logs its destruction as "~file NAME".
class NamedImportableC : public ImportableC {
public:
    static const ClassIdentC CLASS_ID;

    NamedImportableC() = default;
    explicit NamedImportableC(const char* name) : m_sName(name) {}
    ~NamedImportableC() override;

    NamedImportableC* create() override { return new NamedImportableC(); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return new NamedImportableC(); }
    void copy(EditableBlockC* other) override { m_sName = static_cast<NamedImportableC*>(other)->m_sName; }
    void restore(EditableBlockC* other) override { copy(other); }
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    const char* get_file_name() override { return m_sName.c_str(); }
    void initialize(uint32_t reason, DeviceSetC*, FrameTimeC*) override;
    FamilyIdentC get_super_class_id() override { return FAMILY_IMPORTABLE; }
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Named File"; }
    const char* get_info() override { return ""; }
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return CLASSID_NULL; }

    std::string m_sName;
};

// Records layout and viewport changes; boxes start as ((0,0),(640,480)).
class TestViewportC : public ViewportBaseC {
public:
    TestViewportC();
    DeviceBaseC* create() override { return new TestViewportC(); }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_VIEWPORT; }
    const char* get_class_name() override { return "Test Viewport"; }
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
    int32_t get_width() override { return 640; }
    int32_t get_height() override { return 480; }
    float get_pixel_aspect() override { return 1.0f; }
    void set_pixel_aspect(float) override {}
    void set_dimension(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(const Box2C& box) override;
    void set_layout(const Box2C& box) override;
    void apply() override {}

    Box2C m_rViewport;
    Box2C m_rLayout;
    std::vector<Box2C> m_rViewportsSet;
    std::vector<Box2C> m_rLayoutsSet;
};

// Records fill_layout colours between begin and end.
class TestDrawHelperC : public DrawHelperBaseC {
public:
    DeviceBaseC* create() override { return new TestDrawHelperC(); }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_GUIDRAW; }
    const char* get_class_name() override { return "Test GUI Draw"; }
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    void fill_layout(const ColorC* color) override;
    void begin_gui_draw() override;
    void end_gui_draw() override;
    void use_font(const BitmapFontC*) override {}
    void draw_text(const Vec2C*, const char*) override {}
    void set_color(const ColorC*) override {}
    void set_point_size(float) override {}
    void draw_line(const Vec2C*, const Vec2C*) override {}
    void draw_point(const Vec2C*) override {}
    void draw_grid(float, float, float) override {}
    void draw_selection_box(const Vec2C*, const Vec2C*) override {}
    void draw_box(const Vec2C*, const Vec2C*) override {}
    void draw_marker(const Vec2C*, float) override {}

    std::vector<ColorC> m_rFills;
};

// A graphics device with the OpenGL device's class id and no data of its
// own; hands out a TestViewportC and a TestDrawHelperC. Logs "~device".
class TestDeviceC : public GraphicsDeviceBaseC {
public:
    ~TestDeviceC() override;
    DeviceBaseC* create() override { return new TestDeviceC(); }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; }
    const char* get_class_name() override { return "OpenGL Device Driver"; }
    DeviceBaseC* get_interface(const FamilyIdentC& family) override;
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    bool init_device(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, DeviceNotifyC*) override
    {
        return true;
    }
    void close_device() override {}
    void flip() override {}
    void activate() override {}
    DeviceWindowC* get_window() override { return nullptr; }
    bool configure() override { return true; }
    bool set_fullscreen(int32_t, int32_t, int32_t) override { return true; }
    bool set_windowed() override { return true; }
    void clear(uint32_t, const ColorC*, float, int32_t) override {}
    void begin_draw() override {}
    void end_draw() override {}
    void push_state() override {}
    void pop_state() override {}
    void set_size(int32_t, int32_t, int32_t, int32_t) override {}
    RenderBufferBaseC* create_buffer() override { return nullptr; }
    RenderBufferBaseC* set_render_target(RenderBufferBaseC*) override { return nullptr; }

    TestViewportC m_rViewport;
    TestDrawHelperC m_rDraw;
};

// Descriptors of the test classes.
PluginClass::ClassDescC* recording_effect_desc();
PluginClass::ClassDescC* named_importable_desc();
PluginClass::ClassDescC* test_device_desc();

// A registry with the recording effect, the named importable, the test
// device and the Scene plug-in's classes.
void register_test_classes(ClassRegistryC& registry);

// Undo recorder that keeps what it is given and releases it at the end.
class RecorderC : public RevisionC {
public:
    ~RecorderC() override;
    void begin_step(const char*) override {}
    void end_step() override {}
    void add_restore_data(EditableBlockC* undoCopy) override { m_rRestore.push_back(undoCopy); }
    void add_discardable_data(EditableBlockC* block, int32_t kind) override;

    std::vector<EditableBlockC*> m_rRestore;
    std::vector<std::pair<EditableBlockC*, int32_t>> m_rDiscardable;
    // Removed objects the recorder owns and releases.
    std::vector<EditableBlockC*> m_rOwned;
};

// Raw chunk building on the memory writer.
class DocBuilderC {
public:
    DocBuilderC() { m_rWriter.open(); }
    DocBuilderC& begin(uint32_t id, uint32_t version);
    DocBuilderC& end();
    DocBuilderC& u32(uint32_t v);
    DocBuilderC& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    DocBuilderC& f32(float v);
    DocBuilderC& text(const std::string& s);
    DocBuilderC& bytes(const void* data, uint32_t count);
    ChunkWriterC* writer() { return &m_rWriter; }
    std::vector<uint8_t> finish();

private:
    MemoryChunkWriterC m_rWriter;
};

// An object's save output inside a chunk 0x2000 version 1 of a document.
std::vector<uint8_t> save_wrapped(EditableBlockC* object);
// Opens such a document, enters the chunk and calls the object's load.
// The reader's error list is appended to errors when given.
int32_t load_wrapped(const std::vector<uint8_t>& data, EditableBlockC* object, ClassRegistryC* registry,
                     std::vector<std::string>* errors = nullptr);

// Writes a whole document the way the player reads it: the comment, the
// music name, one device chunk per device class, one 0x1000 chunk per entry
// of the file list (handle ids set to their position first), the scene.
struct DeviceEntryC {
    ClassIdentC m_rId;
    std::string m_sName;
};
std::vector<uint8_t> write_document(SceneC* scene, ImportListC* files, const std::vector<DeviceEntryC>& devices,
                                    const char* musicName = "music.mp3");

} // namespace zxtest
