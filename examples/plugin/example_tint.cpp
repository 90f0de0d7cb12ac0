// "Example Tint": covers the layout with one animated colour, blended over
// what lies beneath. The smallest complete effect: one parameter group
// ("Tint", a colour), the usual stored form, and the four entry points.
#include <GL/gl.h>

#include "animation/param.h"
#include "classes/plugin_api.h"
#include "device/graphics_device_base.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "document/effect.h"
#include "document/param_list_group.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

namespace {

// Class identifiers are chosen by the plug-in's maker and never reused.
const ClassIdentC CLASSID_EXAMPLE_TINT{0x45584D50, 0x54494E54};

// The group owns the colour parameter and the effect owns the group; m_pColor is only a shortcut
// into it for `render`. `render` also records the layout box that hit_test and get_bbox answer
// from, so these reflect the last frame drawn.
class TintEffectC : public EffectC {
public:
    // Builds a live effect. The group must exist first, because the parameter receives it as its
    // parent; add_param then hands the parameter over to the group.
    TintEffectC() : m_pGroup(ParamListGroupC::create_group(this, "Tint", 0))
    {
        m_pColor = new ColorParamC(m_pGroup, "Color", ColorC{1.0f, 0.5f, 0.0f, 0.5f}, 0, 16, true);
        m_pGroup->add_param(m_pColor);
    }
    // Makes no group: both pointers stay null until `restore` takes over those of another effect.
    explicit TintEffectC(EditableBlockC* live) : EffectC(live) {}
    ~TintEffectC() override
    {
        // An undo copy shares the live effect's group and must leave it alone. The colour
        // parameter needs no release here, as the group does that.
        if (!is_undo_copy())
            release_block(m_pGroup);
    }

    TintEffectC* create() override { return new TintEffectC(); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new TintEffectC(live); }
    // The group is copied into, never replaced: the group's copy keeps its
    // parameters (and so m_pColor) the same objects.
    void copy(EditableBlockC* other) override
    {
        auto* o = static_cast<TintEffectC*>(other);
        EffectC::copy(other);
        if (m_pGroup && o && o->m_pGroup)
            m_pGroup->copy(o->m_pGroup);
    }
    // Expects a non-null TintEffectC. Both pointers are taken from the same object, so m_pColor
    // keeps pointing into the group held beside it.
    void restore(EditableBlockC* other) override
    {
        EffectC::restore(other);
        m_pGroup = static_cast<TintEffectC*>(other)->m_pGroup;
        m_pColor = static_cast<TintEffectC*>(other)->m_pColor;
    }

    // Stored form: chunk 0x1000 (the base part), then 0x2000 (the group);
    // other chunks are skipped, so later versions stay readable.
    int32_t save(ChunkWriterC* writer) override
    {
        writer->start_chunk(0x1000, 1);
        EffectC::save(writer);
        writer->complete_chunk();
        writer->start_chunk(0x2000, 1);
        m_pGroup->save(writer);
        writer->complete_chunk();
        // The results of the single writes are not looked at; the writer's own error state is the
        // answer for all of them.
        return writer->get_error();
    }
    int32_t load(ChunkReaderC* reader) override
    {
        int32_t status;
        // Runs until next_chunk gives anything but CHUNK_OK; CHUNK_END is the normal way out and
        // becomes CHUNK_OK at the bottom.
        while ((status = reader->next_chunk()) == CHUNK_OK) {
            int32_t result = CHUNK_OK;
            if (reader->get_chunk_version() == 1 && reader->get_chunk_id() == 0x1000)
                result = EffectC::load(reader);
            else if (reader->get_chunk_version() == 1 && reader->get_chunk_id() == 0x2000)
                result = m_pGroup->load(reader);
            // Leaves the chunk whether or not it was recognised, which is how others are skipped.
            // An error from the content is reported before one from leaving.
            status = reader->exit_chunk();
            if (!chunk_ok(result))
                return result;
            if (!chunk_ok(status))
                return status;
        }
        return status == CHUNK_END ? CHUNK_OK : status;
    }

    int32_t get_param_group_count() override { return 1; }
    ParamGroupC* get_param_group(int32_t index) override { return index == 0 ? m_pGroup : nullptr; }
    ClassIdentC get_class_id() override { return CLASSID_EXAMPLE_TINT; }
    const char* get_class_name() override { return "Example Tint"; }
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    // The first edges count as inside and the second ones do not: in a box from 0 to 640, x = 0
    // hits and x = 640 misses. This needs first <= second, which `render` gets by normalizing.
    bool hit_test(const Vec2C& p) override
    {
        return p.x >= m_rBox.m_rFirst.x && p.x < m_rBox.m_rSecond.x && p.y >= m_rBox.m_rFirst.y &&
               p.y < m_rBox.m_rSecond.y;
    }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    Box2C get_bbox() override { return m_rBox; }
    Affine2C* get_transform() override { return &m_rTransform; }

    void render(int32_t time, DeviceSetC* devices, FrameTimeC*) override
    {
        if (!m_pColor || !devices)
            return;
        auto* device = static_cast<GraphicsDeviceBaseC*>(devices->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE));
        auto* view = device ? static_cast<ViewportBaseC*>(device->get_interface(FAMILY_VIEWPORT)) : nullptr;
        // Without a viewport nothing is drawn and m_rBox keeps its earlier value.
        if (!view)
            return;
        const Box2C l = view->get_layout()->normalized();
        m_rBox = l;
        // The second y is passed as the bottom and the first as the top, so y grows downwards.
        view->set_ortho(l, l.m_rFirst.x, l.m_rSecond.x, l.m_rSecond.y, l.m_rFirst.y, -1.0f, 1.0f);
        const ColorC c = m_pColor->value_at(time);
        // These three groups cover what is changed below: the enable switches, the blend function
        // and the current colour. A further state change needs its bit added here, or it leaks
        // into the effects drawn next.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Mixes by the colour's alpha: at 0.5, a channel of 1.0 over 0.0 comes out as 0.5.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(c.r, c.g, c.b, c.a);
        glRectf(l.m_rFirst.x, l.m_rFirst.y, l.m_rSecond.x, l.m_rSecond.y);
        glPopAttrib();
    }

private:
    ParamListGroupC* m_pGroup = nullptr;
    ColorParamC* m_pColor = nullptr;
    Box2C m_rBox;
    Affine2C m_rTransform = Affine2C::identity();
};

// Describes the effect without an instance and makes live ones through `create`. Its class
// identifier is the same constant the effect returns, and the two must stay equal.
class TintDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new TintEffectC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_EFFECT; }
    ClassIdentC get_class_id() override { return CLASSID_EXAMPLE_TINT; }
    FamilyIdentC get_super_class_id() override { return FAMILY_EFFECT; }
    const char* get_name() override { return "Example Tint"; }
    const char* get_description() override { return "Covers the layout with one colour"; }
    const char* get_author() override { return "A plug-in author"; }
    const char* get_rights_notice() override { return "Public domain"; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 1; }
    const ClassIdentC* get_required_device(int32_t index) override
    {
        // Static because their addresses are returned and must outlive the call. With a count of
        // 1, only index 0 names a device.
        static const ClassIdentC s_rOpenGL{0, 10000}, s_rNone{0, 0};
        return index == 0 ? &s_rOpenGL : &s_rNone;
    }
};

// Lives as long as the library is loaded, so the pointer `desc` hands out needs no release.
TintDescC g_rTintDesc;

int32_t count() { return 1; }
int32_t version() { return PLUGIN_API_VERSION; }
const char* name() { return "example_tint.so - Example Tint - a plug-in author"; }
PluginClass::ClassDescC* desc(int32_t index) { return index == 0 ? &g_rTintDesc : nullptr; }

} // namespace

// `count` and `version` have the same signature, so the compiler would not notice if they changed
// places here.
ZX_PLUGIN_ENTRY_POINTS(count, version, name, desc)
