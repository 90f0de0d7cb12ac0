// "Scene Effect" and its class descriptor: see scene_effect.h.
#include "builtin/scene/scene_effect.h"

#include <cmath>

#include "animation/param.h"
#include "builtin/scene/scene_import.h"
#include "classes/class_desc.h"
#include "device/draw_helper_base.h"
#include "device/graphics_device_base.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/param_list_group.h"
#include "document/scene.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

namespace {

// Half size of the box drawn for an effect without a nested scene.
constexpr float EMPTY_HALF_SIZE = 25.0f;

constexpr int32_t STYLE_POSITION = 129;
constexpr int32_t STYLE_SCALE = 33;
constexpr int32_t STYLE_FILE = 8;
constexpr int32_t STYLE_CHOICE = 2;

// Looks up a parameter by id and hands it out only when its type tag matches. That check is what
// makes the static_cast valid. A missing group, an unknown id or another type all give null, so
// callers test the result and fall back to a default.
template <class T>
T* typed_param(ParamListGroupC* group, int32_t id, int32_t type)
{
    ParamC* p = group ? group->find_param(id) : nullptr;
    return p && p->get_type() == type ? static_cast<T*>(p) : nullptr;
}

} // namespace

SceneEffectC::SceneEffectC()
{
    m_pTransform = ParamListGroupC::create_group(this, "Transform", 0);
    m_pTransform->add_param(new Vec2ParamC(m_pTransform, "Position", Vec2C(0, 0), SCENE_EFFECT_PARAM_POSITION,
                                           STYLE_POSITION, true, Vec2C(0, 0), Vec2C(0, 0), 0.1f));
    // Scale starts at (1, 1), so a new effect shows the nested scene at its own size.
    m_pTransform->add_param(new Vec2ParamC(m_pTransform, "Scale", Vec2C(1, 1), SCENE_EFFECT_PARAM_SCALE,
                                           STYLE_SCALE, true, Vec2C(0, 0), Vec2C(0, 0), 0.01f));
    m_pAttributes = ParamListGroupC::create_group(this, "Attributes", 1);
    m_pAttributes->add_param(new FileParamC(m_pAttributes, "Scene", FamilyIdentC(FAMILY_NULL), CLASSID_SCENE,
                                            SCENE_EFFECT_PARAM_SCENE, STYLE_FILE, true));
    // The default 1 is the value labelled "On" below; render clears only when the value is exactly
    // 1.
    auto* clear = new IntParamC(m_pAttributes, "Clear Layout", 1, SCENE_EFFECT_PARAM_CLEAR_LAYOUT, STYLE_CHOICE,
                                true, 0, 1, 1);
    clear->set_label(1, "On");
    clear->set_label(0, "Off");
    m_pAttributes->add_param(clear);
    // Until the first render, get_transform hands out this identity matrix.
    m_rTM.set_identity();
}

// Both group pointers stay null here until restore assigns them, so every method that uses a group
// has to cope with null.
SceneEffectC::SceneEffectC(EditableBlockC* liveObject) : EffectC(liveObject) {}

SceneEffectC::~SceneEffectC()
{
    // An undo copy merely borrows the groups it got through restore. Releasing them here as well
    // would drop a reference it never took.
    if (!is_undo_copy()) {
        release_block(m_pTransform);
        release_block(m_pAttributes);
    }
}

SceneEffectC* SceneEffectC::create() { return new SceneEffectC(); }

EditableBlockC* SceneEffectC::create_for_undo(EditableBlockC* liveObject) { return new SceneEffectC(liveObject); }

// Copies parameter contents into this effect's own groups, so the two effects stay independent
// afterwards. Compare restore, which shares the groups themselves.
void SceneEffectC::copy(EditableBlockC* other)
{
    auto* o = static_cast<SceneEffectC*>(other);
    if (!o || o == this)
        return;
    EffectC::copy(other);
    if (m_pTransform && o->m_pTransform)
        m_pTransform->copy(o->m_pTransform);
    if (m_pAttributes && o->m_pAttributes)
        m_pAttributes->copy(o->m_pAttributes);
}

// Takes over the group pointers without copying their contents or taking a reference. Both objects
// then point at the same groups, which is why the destructor asks is_undo_copy first.
void SceneEffectC::restore(EditableBlockC* other)
{
    auto* o = static_cast<SceneEffectC*>(other);
    if (!o || o == this)
        return;
    EffectC::restore(other);
    m_pTransform = o->m_pTransform;
    m_pAttributes = o->m_pAttributes;
}

// Writes three sibling chunks of version 1: base, transform, attributes. A chunk is written even
// when its group is null, leaving it empty, so the sequence stays the same. The status returned is
// that of the attributes group, taken before its chunk is completed.
int32_t SceneEffectC::save(ChunkWriterC* writer)
{
    writer->start_chunk(SCENE_EFFECT_CHUNK_BASE, 1);
    EffectC::save(writer);
    writer->complete_chunk();
    writer->start_chunk(SCENE_EFFECT_CHUNK_TRANSFORM, 1);
    if (m_pTransform)
        m_pTransform->save(writer);
    writer->complete_chunk();
    writer->start_chunk(SCENE_EFFECT_CHUNK_ATTRIBUTES, 1);
    const int32_t status = m_pAttributes ? m_pAttributes->save(writer) : writer->get_error();
    writer->complete_chunk();
    return status;
}

int32_t SceneEffectC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        // Chunks are accepted in any order. The loop ends when next_chunk reports something other
        // than CHUNK_OK, and that status becomes the result.
        for (;;) {
            const int32_t status = reader->next_chunk();
            if (status != CHUNK_OK)
                return status;
            int32_t result = CHUNK_OK;
            // A chunk with another version or an unknown id leaves result at CHUNK_OK and is
            // passed over by exit_chunk, so such data does not stop the load.
            if (reader->get_chunk_version() == 1) {
                switch (reader->get_chunk_id()) {
                case SCENE_EFFECT_CHUNK_BASE:
                    result = EffectC::load(reader);
                    break;
                case SCENE_EFFECT_CHUNK_TRANSFORM:
                    if (m_pTransform)
                        result = m_pTransform->load(reader);
                    break;
                case SCENE_EFFECT_CHUNK_ATTRIBUTES:
                    if (m_pAttributes)
                        result = m_pAttributes->load(reader);
                    break;
                default:
                    break;
                }
            }
            // The chunk is left before result is tested, so the reader is closed out of it even
            // when its body failed. If both fail, the body's status is the one returned.
            const int32_t exitStatus = reader->exit_chunk();
            if (!chunk_ok(result))
                return result;
            if (!chunk_ok(exitStatus))
                return exitStatus;
        }
    });
}

int32_t SceneEffectC::get_param_group_count() { return 2; }

ParamGroupC* SceneEffectC::get_param_group(int32_t index)
{
    if (index == 0)
        return m_pTransform;
    if (index == 1)
        return m_pAttributes;
    return nullptr;
}

ClassIdentC SceneEffectC::get_class_id() { return CLASSID_SCENE_EFFECT; }
const char* SceneEffectC::get_class_name() { return "Scene Effect"; }

Vec2ParamC* SceneEffectC::position_param() const
{
    return typed_param<Vec2ParamC>(m_pTransform, SCENE_EFFECT_PARAM_POSITION, PT_VECTOR2);
}

Vec2ParamC* SceneEffectC::scale_param() const
{
    return typed_param<Vec2ParamC>(m_pTransform, SCENE_EFFECT_PARAM_SCALE, PT_VECTOR2);
}

FileParamC* SceneEffectC::scene_param() const
{
    return typed_param<FileParamC>(m_pAttributes, SCENE_EFFECT_PARAM_SCENE, PT_FILE);
}

IntParamC* SceneEffectC::clear_layout_param() const
{
    return typed_param<IntParamC>(m_pAttributes, SCENE_EFFECT_PARAM_CLEAR_LAYOUT, PT_INTEGER);
}

void SceneEffectC::set_default_file(int32_t time, FileHandleC* handle)
{
    FileParamC* param = scene_param();
    if (!param)
        return;
    // The change has to stand between these two calls: begin_editing opens it against the effect's
    // undo and returns the earlier revision, which set_undo puts back afterwards.
    RevisionC* previous = param->begin_editing(get_undo());
    param->set_file(time, handle);
    param->set_undo(previous);
}

// Maps the position and scale roles to the matching "Transform" parameters. Another role, or a
// parameter that typed_param rejects, gives null.
ParamC* SceneEffectC::get_default_param(int32_t role)
{
    if (role == DEFAULT_PARAM_POSITION)
        return position_param();
    if (role == DEFAULT_PARAM_SCALE)
        return scale_param();
    return nullptr;
}

// Counts the edges crossed by a ray running from the point towards larger x; an odd count means
// inside. With corners at -25 and 25, the point (0, 0) crosses only the right edge, since 25 > 0
// but -25 is not, and is inside. A point on the left edge counts as inside, one on the right edge
// as outside.
bool SceneEffectC::hit_test(const Vec2C& p)
{
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const Vec2C& a = m_rCorners[i];
        const Vec2C& b = m_rCorners[(i + 1) % 4];
        // One end of the y range is included and the other is not, so a ray through a shared
        // corner does not count it twice. Horizontal edges fail both tests, which keeps the
        // division below from dividing by zero.
        if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y)) {
            const float x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
            if (x > p.x)
                inside = !inside;
        }
    }
    return inside;
}

void SceneEffectC::initialize(uint32_t, DeviceSetC*, FrameTimeC*) {}

// The returned scene is not handed over: it still belongs to the importable. fileTime is set to 0
// first, so it is defined on every early return.
SceneC* SceneEffectC::nested_scene(int32_t time, int32_t* fileTime) const
{
    *fileTime = 0;
    FileParamC* param = scene_param();
    if (!param)
        return nullptr;
    FileHandleC* handle = nullptr;
    param->get_file(time, &handle, fileTime);
    ImportableC* importable = handle ? handle->get_importable() : nullptr;
    // A loaded reference is not filtered by class: only a real scene
    // importable has a scene to show.
    auto* sceneImport = dynamic_cast<SceneImportC*>(importable);
    return sceneImport ? sceneImport->get_scene() : nullptr;
}

// The matrix, corners and box are updated before anything is drawn and without looking at the
// devices. hit_test, get_bbox and get_transform therefore follow the current parameters even when
// the nested scene is not drawn.
void SceneEffectC::render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    Vec2ParamC* position = position_param();
    Vec2ParamC* scale = scale_param();
    IntParamC* clear = clear_layout_param();
    const Vec2C p = position ? position->value_at(time) : Vec2C(0, 0);
    const Vec2C s = scale ? scale->value_at(time) : Vec2C(1, 1);
    // Without a usable parameter the layout is not cleared, although a new effect starts with
    // "On".
    const bool clearLayout = clear ? clear->value_at(time) == 1 : false;

    // Scale acts before the move, so "Position" is in outer layout units and is not itself scaled.
    m_rTM = Affine2C::scale(s) * Affine2C::trans(p);

    int32_t fileTime = 0;
    SceneC* nested = nested_scene(time, &fileTime);
    float w = EMPTY_HALF_SIZE;
    float h = EMPTY_HALF_SIZE;
    if (nested) {
        w = static_cast<float>(nested->get_width()) * 0.5f;
        h = static_cast<float>(nested->get_height()) * 0.5f;
    }
    // The nested layout is centred on the origin before the transformation. A 640 x 480 scene at
    // scale 0.5 and position (100, 0) has half sizes 320 and 240, and its corners end up at x -60
    // and 260, y -120 and 120.
    const Vec2C local[4] = {Vec2C(-w, -h), Vec2C(w, -h), Vec2C(w, h), Vec2C(-w, h)};
    for (int i = 0; i < 4; ++i)
        m_rCorners[i] = m_rTM.transform(local[i]);
    // The box grows from corner 0 by comparison because a negative scale swaps sides: at scale
    // (-1, 1) corner 0 has the largest x, not the smallest.
    m_rBBox = Box2C(m_rCorners[0], m_rCorners[0]);
    for (int i = 1; i < 4; ++i) {
        const Vec2C& c = m_rCorners[i];
        if (c.x < m_rBBox.m_rFirst.x)
            m_rBBox.m_rFirst.x = c.x;
        if (c.y < m_rBBox.m_rFirst.y)
            m_rBBox.m_rFirst.y = c.y;
        if (c.x > m_rBBox.m_rSecond.x)
            m_rBBox.m_rSecond.x = c.x;
        if (c.y > m_rBBox.m_rSecond.y)
            m_rBBox.m_rSecond.y = c.y;
    }

    // A scene met again inside itself draws nothing for the cycle.
    if (nested && nested->can_draw())
        draw_nested(nested, fileTime, clearLayout, devices, frameTime);
}

// Draws the nested layers by changing the viewport's coordinate boxes, not the layers. The outer
// boxes are expressed in nested layout units, so the nested scene draws in its own coordinates and
// lands on m_rBBox. Without a graphics device, a viewport or either of its boxes, it returns
// before changing anything.
void SceneEffectC::draw_nested(SceneC* nested, int32_t fileTime, bool clearLayout, DeviceSetC* devices,
                               FrameTimeC* frameTime)
{
    DeviceBaseC* device = devices ? devices->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE) : nullptr;
    DeviceBaseC* viewportInterface = device ? device->get_interface(FAMILY_VIEWPORT) : nullptr;
    if (!viewportInterface || viewportInterface->get_super_class_id() != FAMILY_VIEWPORT)
        return;
    auto* viewport = static_cast<ViewportBaseC*>(viewportInterface);
    const Box2C* viewportBox = viewport->get_viewport();
    const Box2C* layoutBox = viewport->get_layout();
    if (!viewportBox || !layoutBox)
        return;
    // Kept by value, because the viewport's own boxes are replaced below and these are needed to
    // put them back.
    const Box2C v0 = *viewportBox;
    const Box2C l0 = *layoutBox;

    const Box2C& b = m_rBBox;
    const float width = static_cast<float>(nested->get_width());
    const float height = static_cast<float>(nested->get_height());
    // The test below is written as a negated comparison so that a NaN extent is turned away along
    // with a zero one.
    const float dx = std::fabs(b.m_rSecond.x - b.m_rFirst.x);
    const float dy = std::fabs(b.m_rSecond.y - b.m_rFirst.y);
    // A box without area (a scale of 0) shows nothing, and would divide by 0.
    if (!(dx > 0.0f) || !(dy > 0.0f) || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    // Nested units per outer unit. For a 640 x 480 scene covering a 320 x 240 box both factors are
    // 2.
    const Vec2C s(width / dx, height / dy);
    // Sends the box's first corner to (0, 0). With that corner at (-60, -120) and factors of 2,
    // the outer point (100, 0) becomes (320, 240), the middle of the nested layout.
    auto map = [&](const Vec2C& c) { return Vec2C((c.x - b.m_rFirst.x) * s.x, (c.y - b.m_rFirst.y) * s.y); };
    const Box2C v1(map(v0.m_rFirst), map(v0.m_rSecond));
    const Box2C l1(map(l0.m_rFirst), map(l0.m_rSecond));
    // Limits the nested layout to what the outer layout leaves visible. With the same figures, an
    // outer layout ending at x = 100 maps to 320, so the nested layout ends at 320 instead of 640.
    const Box2C l2 = Box2C(Vec2C(0, 0), Vec2C(width, height)).clipped(l1);

    viewport->set_layout(l2);
    viewport->set_viewport(v1);
    // fill_layout is given no box, so the fill comes after set_layout has installed the nested
    // one, and before the layers it would otherwise cover. Without a drawing helper the fill is
    // skipped and the layers are still drawn.
    if (clearLayout) {
        DeviceBaseC* guiInterface = device->get_interface(FAMILY_GUI_DRAW);
        if (guiInterface && guiInterface->get_super_class_id() == FAMILY_GUI_DRAW) {
            auto* gui = static_cast<DrawHelperBaseC*>(guiInterface);
            gui->begin_gui_draw();
            gui->fill_layout(nested->get_layout_color());
            gui->end_gui_draw();
        }
    }
    // Effects in these layers may be scene effects that come back through this method. Each level
    // holds its own v0 and l0, so the boxes unwind like a stack.
    nested->draw_layers(fileTime, devices, frameTime);
    // There is no return between setting the boxes and this point. One added there would leave the
    // rest of the outer scene drawing in nested coordinates.
    viewport->set_layout(l0);
    viewport->set_viewport(v0);
}

Box2C SceneEffectC::get_bbox() { return m_rBBox; }
// Points at the member itself, so the next render changes what the caller sees.
Affine2C* SceneEffectC::get_transform() { return &m_rTM; }

namespace {

class SceneEffectDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new SceneEffectC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_EFFECT; }
    ClassIdentC get_class_id() override { return CLASSID_SCENE_EFFECT; }
    FamilyIdentC get_super_class_id() override { return FAMILY_EFFECT; }
    const char* get_name() override { return "Scene Effect"; }
    const char* get_description() override { return "Scene Effect"; }
    const char* get_author() override { return zx::BUILD_AUTHOR; }
    const char* get_rights_notice() override { return zx::BUILD_RIGHTS; }
    const char* get_web_address() override { return zx::BUILD_WEB; }
    const char* get_help_file() override { return "int://SceneEffect.html"; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    // The count is 0, yet any index gets the address of the null id, so the result can be
    // dereferenced.
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }
};

} // namespace

PluginClass::ClassDescC* scene_effect_class_desc()
{
    // Built on the first call and kept until the program ends; every call returns the same
    // address.
    static SceneEffectDescC s_rDesc;
    return &s_rDesc;
}
