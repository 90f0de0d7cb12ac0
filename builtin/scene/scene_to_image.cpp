// "Scene to Image", its program-wide registry and buffer pool, and its class
// descriptor: see scene_to_image.h.
#include "builtin/scene/scene_to_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "builtin/scene/scene_import.h"
#include "classes/class_desc.h"
#include "device/graphics_device_base.h"
#include "device/render_buffer_base.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/scene.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

namespace {

// Longest name stored; longer names are cut when saved.
constexpr size_t MAX_STORED_NAME = 255;
// `clear` bits: colour, depth and stencil.
constexpr uint32_t CLEAR_ALL = 15;
// Share of the frame's nested-scene budget one drawing into a buffer takes.
constexpr int32_t OFFSCREEN_DRAW_COST = 16;

// One pooled or spare buffer with the size it was requested at. The entry keeps the size itself,
// so lookups by size also work for an entry whose buffer is null.
struct PoolEntryC {
    RenderBufferBaseC* m_pBuffer = nullptr;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

// The state shared by all instances. Buffers are owned through m_rPool and m_rSpares; m_rBusy only
// borrows pointers to buffers held in those two lists, so neither list may release a buffer while
// m_rBusy names it.
struct ProgramStateC {
    std::vector<SceneToImageC*> m_rRegistry;
    std::vector<PoolEntryC> m_rPool;
    bool m_bPoolValid = false;
    // The buffers of the Scene to Image objects drawing their nested scene
    // right now, outermost first.
    std::vector<RenderBufferBaseC*> m_rBusy;
    // Buffers for an object whose pooled buffer is being drawn into further
    // up (a Scene to Image inside another of the same size): one more per
    // such level, made on first need, released with the pool's next rebuild.
    std::vector<PoolEntryC> m_rSpares;
};

// Never destroyed: objects released during the program's exit still find it.
ProgramStateC& program_state()
{
    static ProgramStateC* s_pState = new ProgramStateC();
    return *s_pState;
}

// The power-of-two rule, except that a side of 0 stays 0.
int32_t pool_side(int32_t side) { return side > 0 ? pick_power_of_two(side) : 0; }

// Gives back each buffer and empties the list. Null buffers occur here, because an entry stays in
// the table when its buffer could not be made.
void release_entries(std::vector<PoolEntryC>& entries)
{
    for (PoolEntryC& e : entries)
        release_block(e.m_pBuffer);
    entries.clear();
}

// Compares addresses only. A buffer is busy from just before its nested scene's layers are drawn
// until evaluate has restored the previous render target.
bool is_busy(const ProgramStateC& state, const RenderBufferBaseC* buffer)
{
    return std::find(state.m_rBusy.begin(), state.m_rBusy.end(), buffer) != state.m_rBusy.end();
}

// Tells whether a remembered pointer still belongs to the pool or the spares. It never
// dereferences the pointer, so it can be asked about a buffer that has since been released. Null
// counts as not alive.
bool is_alive(const ProgramStateC& state, const RenderBufferBaseC* buffer)
{
    const auto holds = [buffer](const PoolEntryC& e) { return e.m_pBuffer == buffer; };
    return buffer && (std::any_of(state.m_rPool.begin(), state.m_rPool.end(), holds) ||
                      std::any_of(state.m_rSpares.begin(), state.m_rSpares.end(), holds));
}

// Null when there is no device set or it has no graphics device; callers must test for it. The
// static_cast rests on the query having been made for the graphics family.
GraphicsDeviceBaseC* graphics_device(DeviceSetC* devices)
{
    DeviceBaseC* d = devices ? devices->query_interface_by_kind(FamilyIdentC(FAMILY_GRAPHICS_DEVICE)) : nullptr;
    return static_cast<GraphicsDeviceBaseC*>(d);
}

} // namespace

// ---- life cycle and the registry ----

SceneToImageC::SceneToImageC() : m_bRegistered(true)
{
    // Registering clears the valid flag because the new object may need a size the pool lacks; its
    // buffer index stays -1 until a rebuild assigns one.
    ProgramStateC& state = program_state();
    state.m_rRegistry.push_back(this);
    state.m_bPoolValid = false;
}

// Leaves m_bRegistered false, so an undo copy takes no part in pool sizing and its destructor
// touches neither the registry nor the pool.
SceneToImageC::SceneToImageC(EditableBlockC* liveObject) : ImageImportableC(liveObject) {}

SceneToImageC::~SceneToImageC()
{
    if (!m_bRegistered)
        return;
    ProgramStateC& state = program_state();
    auto it = std::find(state.m_rRegistry.begin(), state.m_rRegistry.end(), this);
    if (it != state.m_rRegistry.end())
        state.m_rRegistry.erase(it);
    // Other objects may still use the departing object's buffer, so nothing is released one by one
    // here. The next rebuild drops sizes no longer needed, and only an empty registry releases
    // everything at once.
    state.m_bPoolValid = false;
    if (state.m_rRegistry.empty()) {
        release_entries(state.m_rPool);
        release_entries(state.m_rSpares);
    }
}

SceneToImageC* SceneToImageC::create() { return new SceneToImageC(); }

bool SceneToImageC::set_block_flag(bool value)
{
    // The base class stores the flag that rebuild_pool reads to decide which objects take part.
    // The pool is invalidated even when the value does not change.
    const bool result = ImageImportableC::set_block_flag(value);
    program_state().m_bPoolValid = false;
    return result;
}

EditableBlockC* SceneToImageC::create_for_undo(EditableBlockC* liveObject) { return new SceneToImageC(liveObject); }

// Also serves restore. The argument must be a SceneToImageC, as the cast is unchecked. The
// registration flag is left out on purpose of identity: it tells whether this very object is in
// the registry, and copying it would make the destructor act for the wrong object.
void SceneToImageC::copy(EditableBlockC* other)
{
    auto* o = static_cast<SceneToImageC*>(other);
    if (!o || o == this)
        return;
    m_pHandle = o->m_pHandle;
    m_sName = o->m_sName;
    m_i32Buffer = o->m_i32Buffer;
}

void SceneToImageC::restore(EditableBlockC* other) { copy(other); }

// ---- stored form ----

int32_t SceneToImageC::save(ChunkWriterC* writer)
{
    // The chunk holds the name, then the file id, and load reads them in the same order. An object
    // without a file stores -1, which load takes as no reference.
    writer->start_chunk(SCENE_TO_IMAGE_CHUNK, SCENE_TO_IMAGE_CHUNK_VERSION);
    write_stored_text(writer, m_sName, MAX_STORED_NAME);
    const int32_t status = zx::fields::write_i32(writer, m_pHandle ? m_pHandle->get_id() : -1);
    writer->complete_chunk();
    return status;
}

// Reads chunks until next_chunk answers something other than CHUNK_OK, and returns that status, at
// the ordinary end too. Chunks with another id or version are passed over by exit_chunk. The
// reader is handed the address of m_pHandle, so this object has to stay in place until the file
// references are filled in.
int32_t SceneToImageC::load(ChunkReaderC* reader)
{
    for (;;) {
        const int32_t status = reader->next_chunk();
        if (status != CHUNK_OK)
            return status;
        int32_t result = CHUNK_OK;
        if (reader->get_chunk_id() == SCENE_TO_IMAGE_CHUNK &&
            reader->get_chunk_version() == SCENE_TO_IMAGE_CHUNK_VERSION) {
            result = reader->read_text(m_sName);
            int32_t id = -1;
            if (result == CHUNK_OK)
                result = zx::fields::read_i32(reader, &id);
            // The handle is filled in once the whole file list is read.
            if (result == CHUNK_OK && id != -1)
                reader->add_file_patch(&m_pHandle, static_cast<uint32_t>(id));
        }
        // The chunk is closed even after a failed read; the read's own error is then reported
        // ahead of any error from closing.
        const int32_t closed = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(closed))
            return closed;
    }
}

// ---- answers ----

SceneC* SceneToImageC::get_nested_scene() const
{
    // Resolved afresh on each call, so a handle filled in or changed later takes effect without
    // further steps. The class id filters out other importables, and the dynamic_cast then
    // confirms the C++ type before get_scene is called.
    ImportableC* importable = m_pHandle ? m_pHandle->get_importable() : nullptr;
    if (!importable || importable->get_class_id() != CLASSID_SCENE)
        return nullptr;
    auto* sceneImport = dynamic_cast<SceneImportC*>(importable);
    return sceneImport ? sceneImport->get_scene() : nullptr;
}

const char* SceneToImageC::get_file_name() { return m_sName.c_str(); }

bool SceneToImageC::create_new(uint32_t)
{
    m_sName = "Scene to Image";
    return true;
}

bool SceneToImageC::can_create_new() { return true; }

void SceneToImageC::initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC*)
{
    if (reason == NOTIFY_START)
        rebuild_pool(devices);
}

int32_t SceneToImageC::get_reference_file_count() { return m_pHandle ? 1 : 0; }

FileHandleC* SceneToImageC::get_reference_file(int32_t index) { return index == 0 ? m_pHandle : nullptr; }

ClassIdentC SceneToImageC::get_class_id() { return CLASSID_SCENE_TO_IMAGE; }
const char* SceneToImageC::get_class_name() { return "Scene to Image"; }

const char* SceneToImageC::get_info()
{
    // One buffer for every instance; callers copy the text at once.
    static char s_rInfo[256];
    const SceneC* scene = get_nested_scene();
    if (!scene)
        return "";
    std::snprintf(s_rInfo, sizeof s_rInfo, "%d x %d", scene->get_width(), scene->get_height());
    return s_rInfo;
}

int32_t SceneToImageC::get_duration(FrameTimeC*)
{
    const SceneC* scene = get_nested_scene();
    return scene ? scene->get_length() : 0;
}

float SceneToImageC::get_start_label(FrameTimeC*) { return 0.0f; }

float SceneToImageC::get_end_label(FrameTimeC*)
{
    const SceneC* scene = get_nested_scene();
    if (!scene)
        return 0.0f;
    // Widened to 64 bits because the product can pass the 32-bit range: a length of 10,000,000
    // with factor 256 gives 2,560,000,000. The integer division drops the fraction: length 100
    // with factor 300 gives 30000 / 256 = 117.
    const int64_t product = static_cast<int64_t>(scene->get_length()) * scene->get_label_factor();
    return static_cast<float>(product / 256);
}

ClassIdentC SceneToImageC::get_default_effect() { return CLASSID_DEFAULT_EFFECT; }
bool SceneToImageC::equals(ImportableC*) { return false; }

// Reports the nested scene's own size, not the power-of-two size of the pooled buffer, which
// get_pool_buffer gives.
float SceneToImageC::get_width()
{
    const SceneC* scene = get_nested_scene();
    return scene ? static_cast<float>(scene->get_width()) : 0.0f;
}

float SceneToImageC::get_height()
{
    const SceneC* scene = get_nested_scene();
    return scene ? static_cast<float>(scene->get_height()) : 0.0f;
}

int32_t SceneToImageC::get_data_width() { return 0; }
int32_t SceneToImageC::get_data_height() { return 0; }
int32_t SceneToImageC::get_data_pitch() { return 0; }
int32_t SceneToImageC::get_data_bpp() { return 0; }
void* SceneToImageC::get_data() { return nullptr; }

void SceneToImageC::bind_texture(DeviceBaseC* device, uint32_t flags)
{
    // The spare this object last drew into, while it lasts; else its pooled buffer.
    RenderBufferBaseC* buffer = m_pSpareDrawn;
    if (!is_alive(program_state(), buffer))
        buffer = get_pool_buffer(m_i32Buffer);
    if (buffer)
        buffer->bind_texture(device, flags);
}

// ---- the pool ----

int32_t SceneToImageC::get_instance_count() { return static_cast<int32_t>(program_state().m_rRegistry.size()); }
int32_t SceneToImageC::get_pool_size() { return static_cast<int32_t>(program_state().m_rPool.size()); }
bool SceneToImageC::is_pool_valid() { return program_state().m_bPoolValid; }

// The range check matters beyond index -1: when the pool is empty, objects can still hold indexes
// from an earlier assignment, and these must answer null. A null answer for an index in range
// means the buffer could not be made. Width and height are left untouched when the index is out of
// range.
RenderBufferBaseC* SceneToImageC::get_pool_buffer(int32_t index, int32_t* width, int32_t* height)
{
    const std::vector<PoolEntryC>& pool = program_state().m_rPool;
    if (index < 0 || static_cast<size_t>(index) >= pool.size())
        return nullptr;
    const PoolEntryC& entry = pool[static_cast<size_t>(index)];
    if (width)
        *width = entry.m_i32Width;
    if (height)
        *height = entry.m_i32Height;
    return entry.m_pBuffer;
}

// Works in three steps: collect the distinct sizes and give each object its index, move over
// existing buffers that match, then create what is lacking. The new table is built apart from the
// live pool, so both can be compared before anything is released.
void SceneToImageC::rebuild_pool(DeviceSetC* devices)
{
    ProgramStateC& state = program_state();
    if (state.m_bPoolValid || !state.m_rBusy.empty())
        return;
    state.m_bPoolValid = true;

    // One entry per size the participating objects need, in registry order.
    std::vector<PoolEntryC> table;
    // Sizes are compared after rounding, so scenes of different sizes can share an entry. If three
    // objects need 512 x 256, 256 x 256 and 512 x 256 after rounding, the table gets two entries
    // and the objects get indexes 0, 1 and 0.
    for (SceneToImageC* object : state.m_rRegistry) {
        if (!object->get_block_flag())
            continue;
        const SceneC* scene = object->get_nested_scene();
        if (!scene) {
            object->m_i32Buffer = SCENE_TO_IMAGE_NO_BUFFER;
            continue;
        }
        const int32_t w = pool_side(scene->get_width());
        const int32_t h = pool_side(scene->get_height());
        auto same = std::find_if(table.begin(), table.end(),
                                 [&](const PoolEntryC& e) { return e.m_i32Width == w && e.m_i32Height == h; });
        if (same == table.end()) {
            table.push_back({nullptr, w, h});
            same = table.end() - 1;
        }
        object->m_i32Buffer = static_cast<int32_t>(same - table.begin());
    }

    // Buffers of sizes still needed move over; the rest are released.
    release_entries(state.m_rSpares);
    // A reference to the live pool, not a copy. Erasing a matched entry hands its buffer to the
    // new table, so releasing what is left in old cannot touch a buffer that was kept. Sizes in
    // the table are distinct, so no old buffer is claimed twice.
    std::vector<PoolEntryC>& old = state.m_rPool;
    for (PoolEntryC& entry : table) {
        auto match = std::find_if(old.begin(), old.end(), [&](const PoolEntryC& e) {
            return e.m_i32Width == entry.m_i32Width && e.m_i32Height == entry.m_i32Height;
        });
        if (match != old.end()) {
            entry.m_pBuffer = match->m_pBuffer;
            old.erase(match);
        }
    }
    release_entries(old);

    GraphicsDeviceBaseC* device = graphics_device(devices);
    // The kept buffers are in the table by now, so they are released from there. The indexes given
    // out above then lie outside the empty pool, and get_pool_buffer answers null for them.
    if (!device) {
        release_entries(table);
        return;
    }
    // A buffer that cannot be created or initialised leaves a null entry instead of being removed,
    // since removing it would shift the indexes already given to the objects.
    for (PoolEntryC& entry : table) {
        if (entry.m_pBuffer)
            continue;
        entry.m_pBuffer = device->create_buffer();
        if (entry.m_pBuffer && !entry.m_pBuffer->init(1, entry.m_i32Width, entry.m_i32Height))
            release_block(entry.m_pBuffer);
    }
    state.m_rPool = std::move(table);
}

// ---- drawing ----

void SceneToImageC::evaluate(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    // Must come before the buffer lookup, because a rebuild can change m_i32Buffer. During a
    // nested drawing this call returns at once.
    rebuild_pool(devices);
    SceneC* scene = get_nested_scene();
    int32_t width = 0;
    int32_t height = 0;
    RenderBufferBaseC* buffer = get_pool_buffer(m_i32Buffer, &width, &height);
    if (!scene || !buffer)
        return;
    GraphicsDeviceBaseC* device = graphics_device(devices);
    // A scene met again inside its own drawing (or nested too deep) is not
    // drawn: the render target stays as it is.
    if (!device || !scene->can_draw())
        return;
    ProgramStateC& state = program_state();
    // Reset only after can_draw has agreed, so a repeated call for a scene already being drawn
    // leaves the spare chosen by the outer call in place.
    m_pSpareDrawn = nullptr;
    if (is_busy(state, buffer)) {
        // Clearing the buffer a scene further up is drawing into would wipe
        // that scene, and showing it would read the texture being drawn.
        buffer = spare_buffer(device, width, height);
        if (!buffer)
            return;
        m_pSpareDrawn = buffer;
    }

    // The target is switched before the viewport is asked for, so the viewport's values are read
    // with the buffer as target. The early exit below has to put the previous target back; nothing
    // else has been changed by then.
    RenderBufferBaseC* previous = device->set_render_target(buffer);
    DeviceBaseC* viewInterface = device->get_interface(FamilyIdentC(FAMILY_VIEWPORT));
    if (buffer->get_state() == 1 || !viewInterface ||
        viewInterface->get_super_class_id() != FamilyIdentC(FAMILY_VIEWPORT)) {
        device->set_render_target(previous);
        return;
    }
    auto* view = static_cast<ViewportBaseC*>(viewInterface);
    // Copied by value, because set_layout and set_viewport below replace the values behind these
    // pointers and the originals are needed again after drawing.
    const Box2C layout = *view->get_layout();
    const Box2C viewport = *view->get_viewport();
    const Box2C nested(Vec2C(0.0f, 0.0f),
                       Vec2C(static_cast<float>(scene->get_width()), static_cast<float>(scene->get_height())));

    // Under Xvfb a nested scene drawn into a buffer took 10 to 20 times as
    // long as one drawn in place.
    SceneC::charge_nested_draws(OFFSCREEN_DRAW_COST - 1);
    // Has to precede draw_layers: the layers may call evaluate on other Scene to Image objects,
    // which then see this buffer as taken and start no rebuild. Inner calls pop their own entry
    // before returning, so pop_back at the end removes exactly this one.
    state.m_rBusy.push_back(buffer);
    device->begin_draw();
    // Layout and viewport both take the nested scene's own size, not the rounded buffer size, and
    // are set before the clear.
    view->set_layout(nested);
    view->set_viewport(nested);
    device->clear(CLEAR_ALL, scene->get_layout_color(), 1.0f, 0);
    device->push_state();
    scene->draw_layers(time, devices, frameTime);
    // From here the setup is undone. The flip still happens with this buffer as the target; only
    // then does the outer drawing get its target back.
    view->set_layout(layout);
    view->set_viewport(viewport);
    device->pop_state();
    device->end_draw();
    device->flip();
    device->set_render_target(previous);
    state.m_rBusy.pop_back();
}

// Looks for an idle spare of exactly this size before making one. With three nested levels of one
// size, the first draws into the pooled buffer, the second makes a spare, and the third finds that
// spare busy and makes another. Later frames find both idle again and reuse them until a rebuild.
RenderBufferBaseC* SceneToImageC::spare_buffer(GraphicsDeviceBaseC* device, int32_t width, int32_t height)
{
    ProgramStateC& state = program_state();
    for (PoolEntryC& spare : state.m_rSpares)
        if (spare.m_i32Width == width && spare.m_i32Height == height && !is_busy(state, spare.m_pBuffer))
            return spare.m_pBuffer;
    RenderBufferBaseC* buffer = device->create_buffer();
    if (buffer && !buffer->init(1, width, height))
        release_block(buffer);
    // Reached with null when creation or init failed, so a failed spare is not recorded and
    // evaluate gives up before changing the render target. The list owns the buffer; the caller
    // only borrows it.
    if (buffer)
        state.m_rSpares.push_back({buffer, width, height});
    return buffer;
}

// ---- class descriptor ----

namespace {

// Holds no state; create goes through the plain constructor, so objects made from this descriptor
// are registered and count for the pool.
class SceneToImageDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new SceneToImageC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_SCENE_TO_IMAGE; }
    ClassIdentC get_class_id() override { return CLASSID_SCENE_TO_IMAGE; }
    FamilyIdentC get_super_class_id() override { return FAMILY_IMAGE; }
    const char* get_name() override { return "Scene to Image"; }
    const char* get_description() override { return "Scene to Image"; }
    const char* get_author() override { return zx::BUILD_AUTHOR; }
    const char* get_rights_notice() override { return zx::BUILD_RIGHTS; }
    const char* get_web_address() override { return zx::BUILD_WEB; }
    const char* get_help_file() override { return "int://SceneToImageImport.html"; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    // No device is required, so the null class id is the answer whatever the index.
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }
};

} // namespace

// The function-local static is built on the first call. The plug-in's class table calls this while
// initialising its own global array in another source file, where a global descriptor might not be
// constructed yet.
PluginClass::ClassDescC* scene_to_image_class_desc()
{
    static SceneToImageDescC s_rDesc;
    return &s_rDesc;
}
