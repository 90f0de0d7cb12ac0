// "R-Odava" effect and its class descriptor: see ximage_effect.h.
#include "builtin/image/ximage_effect.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "animation/param.h"
#include "builtin/image/blur_group.h"
#include "builtin/image/border_group.h"
#include "builtin/image/render_state_group.h"
#include "builtin/image/ximage_attributes.h"
#include "device/device_base.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/image_importable.h"
#include "document/param_list_group.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

namespace {

// Draws an image as one or more textured quads, the copies coming from the blur group, with an
// optional border behind them. Each render evaluates the render state, border and blur groups,
// takes the image's half size, lets compute_frames fill the quad list, box, transform and
// selection, and then has draw turn these into OpenGL calls. Hit tests, the bounding box and the
// transform are answered from those stored results, so they follow a parameter change only after
// the next render. A live effect creates and releases its five groups; an undo copy merely points
// at them.
constexpr int32_t STYLE_PLAIN = 1;
constexpr int32_t STYLE_SCALE = 33;
constexpr int32_t STYLE_ANGLE = 65;
constexpr int32_t STYLE_POSITION = 129;
constexpr int32_t STYLE_PIVOT = 769;

// Degrees to radians as stored documents were drawn.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Outward directions of the border corners.
const Vec2C BORDER_DIRECTIONS[4] = {Vec2C(-1, -1), Vec2C(1, -1), Vec2C(1, 1), Vec2C(-1, 1)};
// Same corner order as the quads in compute_frames, starting at the lower left, so index i of a
// texture coordinate belongs to index i of a point.
const Vec2C WHOLE_PICTURE[4] = {Vec2C(0, 0), Vec2C(1, 0), Vec2C(1, 1), Vec2C(0, 1)};

// Minimum and maximum are tested separately, without else, because the box starts inverted: the
// first point has to set both sides.
void extend(Box2C& box, const Vec2C& p)
{
    if (p.x < box.m_rFirst.x)
        box.m_rFirst.x = p.x;
    if (p.y < box.m_rFirst.y)
        box.m_rFirst.y = p.y;
    if (p.x > box.m_rSecond.x)
        box.m_rSecond.x = p.x;
    if (p.y > box.m_rSecond.y)
        box.m_rSecond.y = p.y;
}

// A box of at least one point: zero width or height included (a scale of
// 0), the empty start box of a frame without copies not.
bool is_box(const Box2C& box)
{
    // The inverted start box gives a width of minus infinity and fails the test. A NaN width fails
    // too, since its comparison with zero is false.
    const float w = box.m_rSecond.x - box.m_rFirst.x;
    const float h = box.m_rSecond.y - box.m_rFirst.y;
    return w >= 0.0f && h >= 0.0f && std::isfinite(w) && std::isfinite(h);
}

// The cast is unchecked, so p must come from a lookup that has tested for PT_VECTOR2, or be null.
Vec2C vec_at(ParamC* p, int32_t time, const Vec2C& fallback)
{
    return p ? static_cast<Vec2ParamC*>(p)->value_at(time) : fallback;
}

} // namespace

// All five groups are made here, so a live effect has each of them from the start; compute_frames
// uses the border and blur groups without testing them.
XImageEffectC::XImageEffectC()
{
    m_rTM.set_identity();
    m_pTransform = ParamListGroupC::create_group(this, "Transform", 0);
    const Vec2C zero(0.0f, 0.0f);
    auto vec = [&](const char* name, const Vec2C& value, int32_t id, int32_t style, float increment) {
        m_pTransform->add_param(new Vec2ParamC(m_pTransform, name, value, id, style, true, zero, zero, increment));
    };
    vec("Position", zero, XIMAGE_TM_POSITION, STYLE_POSITION, 0.1f);
    vec("Pivot", zero, XIMAGE_TM_PIVOT, STYLE_PIVOT, 0.1f);
    m_pTransform->add_param(
        new FloatParamC(m_pTransform, "Rotation", 0.0f, XIMAGE_TM_ROTATION, STYLE_ANGLE, true, 0.0f, 0.0f, 1.0f));
    vec("Scale", Vec2C(1.0f, 1.0f), XIMAGE_TM_SCALE, STYLE_SCALE, 0.01f);
    // The order of the four shifts here only sets their place in the list. compute_frames fetches
    // them by id into its own corner order, which starts at the lower left.
    vec("UL Shift", zero, XIMAGE_TM_UL_SHIFT, STYLE_PLAIN, 1.0f);
    vec("UR Shift", zero, XIMAGE_TM_UR_SHIFT, STYLE_PLAIN, 1.0f);
    vec("BR Shift", zero, XIMAGE_TM_BR_SHIFT, STYLE_PLAIN, 1.0f);
    vec("BL Shift", zero, XIMAGE_TM_BL_SHIFT, STYLE_PLAIN, 1.0f);
    m_pAttributes = XImageAttributesC::create_attributes(this, 1);
    m_pRender = new RenderStateGroupC(this, 0);
    m_pBorder = new BorderGroupC(this, 0);
    m_pBlur = new BlurGroupC(this, 0);
}

// Creates no groups; restore supplies the pointers later. The transform is still set, so that
// get_transform has a usable matrix to point to.
XImageEffectC::XImageEffectC(EditableBlockC* liveObject) : EffectC(liveObject) { m_rTM.set_identity(); }

XImageEffectC::~XImageEffectC()
{
    // An undo copy holds group pointers that belong to a live effect, so releasing them here would
    // release the same groups twice.
    if (is_undo_copy())
        return;
    release_block(m_pTransform);
    release_block(m_pAttributes);
    release_block(m_pRender);
    release_block(m_pBorder);
    release_block(m_pBlur);
}

XImageEffectC* XImageEffectC::create() { return new XImageEffectC(); }

EditableBlockC* XImageEffectC::create_for_undo(EditableBlockC* liveObject) { return new XImageEffectC(liveObject); }

// Copies the contents of each group into this effect's own group, so the two effects share nothing
// through these pointers afterwards. A null argument, another type or the effect itself is
// ignored, and a group missing on either side is skipped.
void XImageEffectC::copy(EditableBlockC* other)
{
    auto* o = dynamic_cast<XImageEffectC*>(other);
    if (!o || o == this)
        return;
    EffectC::copy(other);
    auto copy_group = [](ParamGroupC* mine, ParamGroupC* theirs) {
        if (mine && theirs)
            mine->copy(theirs);
    };
    copy_group(m_pTransform, o->m_pTransform);
    copy_group(m_pAttributes, o->m_pAttributes);
    copy_group(m_pRender, o->m_pRender);
    copy_group(m_pBorder, o->m_pBorder);
    copy_group(m_pBlur, o->m_pBlur);
}

// Unlike copy, this takes over the pointers themselves: no group is duplicated and none is
// released, so both objects name the same groups afterwards. The undo test in the destructor is
// what leaves the release to the live one.
void XImageEffectC::restore(EditableBlockC* other)
{
    auto* o = dynamic_cast<XImageEffectC*>(other);
    if (!o || o == this)
        return;
    EffectC::restore(other);
    m_pTransform = o->m_pTransform;
    m_pAttributes = o->m_pAttributes;
    m_pRender = o->m_pRender;
    m_pBorder = o->m_pBorder;
    m_pBlur = o->m_pBlur;
}

int32_t XImageEffectC::save(ChunkWriterC* writer)
{
    writer->start_chunk(XIMAGE_CHUNK_BASE, 1);
    EffectC::save(writer);
    writer->complete_chunk();
    // The two arrays run in parallel: a group and its chunk id must keep the same index.
    ParamGroupC* groups[] = {m_pTransform, m_pAttributes, m_pRender, m_pBorder};
    const uint32_t chunks[] = {XIMAGE_CHUNK_TRANSFORM, XIMAGE_CHUNK_ATTRIBUTES, XIMAGE_CHUNK_RENDER,
                               XIMAGE_CHUNK_BORDER};
    for (int32_t i = 0; i < 4; ++i) {
        // The chunk is written even when the group is missing, so the sequence of chunks in the
        // stream stays the same and an absent group is just an empty chunk.
        writer->start_chunk(chunks[i], 1);
        if (groups[i])
            groups[i]->save(writer);
        writer->complete_chunk();
    }
    writer->start_chunk(XIMAGE_CHUNK_BLUR, 1);
    // The blur group is saved outside the loop because its status is the one returned; without a
    // blur group the writer's own error takes its place.
    const int32_t status = m_pBlur ? m_pBlur->save(writer) : writer->get_error();
    writer->complete_chunk();
    return status;
}

int32_t XImageEffectC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        for (;;) {
            const int32_t status = reader->next_chunk();
            if (status == CHUNK_END)
                return CHUNK_OK;
            if (status != CHUNK_OK)
                return status;
            int32_t result = CHUNK_OK;
            // A chunk of another version, or with an unknown id, is entered but not read. The
            // result stays CHUNK_OK and exit_chunk steps over the contents, so loading goes on
            // with the next chunk.
            if (reader->get_chunk_version() == 1) {
                const uint32_t id = reader->get_chunk_id();
                ParamGroupC* group = nullptr;
                // Group chunks lie 0x1000 apart, and the low 12 bits must be zero. The distance
                // from the transform chunk, shifted down by 12, is the group index: an id 0x2000
                // above it gives index 2. A null group leaves the chunk unread.
                if (id == XIMAGE_CHUNK_BASE)
                    result = EffectC::load(reader);
                else if (id >= XIMAGE_CHUNK_TRANSFORM && id <= XIMAGE_CHUNK_BLUR && (id & 0x0FFF) == 0)
                    group = get_param_group(static_cast<int32_t>((id - XIMAGE_CHUNK_TRANSFORM) >> 12));
                if (group)
                    result = group->load(reader);
            }
            // The chunk is left before either status is looked at, so the reader is back at the
            // outer level even when the contents failed. The error of the contents takes
            // precedence over that of leaving.
            const int32_t exitStatus = reader->exit_chunk();
            if (!chunk_ok(result))
                return result;
            if (!chunk_ok(exitStatus))
                return exitStatus;
        }
    });
}

int32_t XImageEffectC::get_param_group_count() { return XIMAGE_GROUP_COUNT; }

// load also uses this to turn a chunk id into a group, so the group indices must stay in step with
// the order of the chunk ids. An index outside the list gives null.
ParamGroupC* XImageEffectC::get_param_group(int32_t index)
{
    switch (index) {
    case XIMAGE_GROUP_TRANSFORM:
        return m_pTransform;
    case XIMAGE_GROUP_ATTRIBUTES:
        return m_pAttributes;
    case XIMAGE_GROUP_RENDER:
        return m_pRender;
    case XIMAGE_GROUP_BORDER:
        return m_pBorder;
    case XIMAGE_GROUP_BLUR:
        return m_pBlur;
    default:
        return nullptr;
    }
}

ClassIdentC XImageEffectC::get_class_id() { return CLASSID_XIMAGE_EFFECT; }
const char* XImageEffectC::get_class_name() { return "R-Odava"; }

// Null stands for a missing group, an unknown id or a parameter of another type. The type test is
// what allows callers to use static_cast on the result.
ParamC* XImageEffectC::transform_param(int32_t id, int32_t type) const
{
    ParamC* p = m_pTransform ? m_pTransform->find_param(id) : nullptr;
    return p && p->get_type() == type ? p : nullptr;
}

ParamC* XImageEffectC::attribute_param(int32_t id, int32_t type) const
{
    ParamC* p = m_pAttributes ? m_pAttributes->find_param(id) : nullptr;
    return p && p->get_type() == type ? p : nullptr;
}

void XImageEffectC::set_default_file(int32_t time, FileHandleC* handle)
{
    ParamC* param = attribute_param(XIMAGE_ATTR_IMAGE_SOURCE, PT_FILE);
    if (!param)
        return;
    // The parameter works with this effect's undo revision only while the file is set; what
    // begin_editing returned is put back afterwards.
    RevisionC* previous = param->begin_editing(get_undo());
    static_cast<FileParamC*>(param)->set_file(time, handle);
    param->set_undo(previous);
}

ParamC* XImageEffectC::get_default_param(int32_t role)
{
    switch (role) {
    case DEFAULT_PARAM_POSITION:
        return transform_param(XIMAGE_TM_POSITION, PT_VECTOR2);
    case DEFAULT_PARAM_ROTATION:
        return transform_param(XIMAGE_TM_ROTATION, PT_FLOAT);
    case DEFAULT_PARAM_SCALE:
        return transform_param(XIMAGE_TM_SCALE, PT_VECTOR2);
    case DEFAULT_PARAM_PIVOT:
        return transform_param(XIMAGE_TM_PIVOT, PT_VECTOR2);
    default:
        return nullptr;
    }
}

// Counts how often a ray from p towards greater x crosses the outline; an odd count means inside.
// For a square from -1 to 1 and p at the origin, only the edge at x = 1 lies to the right, so the
// flag flips once. Only the first stored quad is tested, by its border points, which equal the
// picture's corners when the border is off.
bool XImageEffectC::hit_test(const Vec2C& p)
{
    if (m_rFrames.empty())
        return false;
    const Vec2C* border = m_rFrames.front().m_rPoints + FRAME_QUAD_BORDER;
    bool inside = false;
    for (int32_t i = 0; i < 4; ++i) {
        const Vec2C& a = border[i];
        const Vec2C& b = border[(i + 1) & 3];
        // Each edge includes its lower end but not its upper one, so a corner shared by two edges
        // is not counted twice on the way through. Horizontal edges never pass, which keeps the
        // division below from dividing by zero.
        if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y)) {
            const float x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
            if (x > p.x)
                inside = !inside;
        }
    }
    return inside;
}

// Nothing is prepared ahead of time: the image is fetched and evaluated in each render.
void XImageEffectC::initialize(uint32_t, DeviceSetC*, FrameTimeC*) {}

ImageImportableC* XImageEffectC::frame_image(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    ParamC* source = attribute_param(XIMAGE_ATTR_IMAGE_SOURCE, PT_FILE);
    if (!source)
        return nullptr;
    FileHandleC* handle = nullptr;
    int32_t fileTime = 0;
    static_cast<FileParamC*>(source)->get_file(time, &handle, &fileTime);
    ImportableC* importable = handle ? handle->get_importable() : nullptr;
    // Loaded references are not filtered: only an image has a size.
    if (!importable || importable->get_super_class_id() != FamilyIdentC(FAMILY_IMAGE))
        return nullptr;
    auto* image = static_cast<ImageImportableC*>(importable);
    // The image runs on the file's own time as returned by get_file, not on the effect's time.
    // This has to happen before render reads the size.
    image->evaluate(fileTime, devices, frameTime);
    return image;
}

void XImageEffectC::compute_frames(int32_t time, float w, float h)
{
    // w and h are half sizes, so the picture is centred on the origin: a 640 by 480 image spans
    // -320 to 320 and -240 to 240.
    const Vec2C corners[4] = {Vec2C(-w, -h), Vec2C(w, -h), Vec2C(w, h), Vec2C(-w, h)};
    m_rFrames.clear();

    ParamC* fillParam = attribute_param(XIMAGE_ATTR_FILL_COLOR, PT_COLOR);
    const ColorC fill = fillParam ? static_cast<ColorParamC*>(fillParam)->value_at(time) : ColorC{1, 1, 1, 1};
    ParamC* selection = attribute_param(XIMAGE_ATTR_SELECTION, PT_INTEGER);
    // Kept in a member because get_tex_coords needs it later, during draw.
    m_i32Selection = selection ? static_cast<IntParamC*>(selection)->value_at(time) : XIMAGE_SELECTION_WHOLE;
    // Seeding with the time ties the blur's random sequence to the frame, not to how often it has
    // been rendered.
    m_pBlur->seed_random(static_cast<uint32_t>(time));

    int32_t n = m_pBlur->get_frame_count();
    if (n > BLUR_MAX_COPIES)
        n = BLUR_MAX_COPIES;
    constexpr float BIG = std::numeric_limits<float>::max();
    // Starts inverted, with the largest value as minimum and the smallest as maximum, so the first
    // point replaces both. Without any copy it stays that way, and is_box then rejects it.
    Box2C box(Vec2C(BIG, BIG), Vec2C(-BIG, -BIG));

    ParamC* position = transform_param(XIMAGE_TM_POSITION, PT_VECTOR2);
    ParamC* pivot = transform_param(XIMAGE_TM_PIVOT, PT_VECTOR2);
    ParamC* rotation = transform_param(XIMAGE_TM_ROTATION, PT_FLOAT);
    ParamC* scale = transform_param(XIMAGE_TM_SCALE, PT_VECTOR2);
    // Corner order: lower-left, lower-right, upper-right, upper-left.
    ParamC* shifts[4] = {transform_param(XIMAGE_TM_BL_SHIFT, PT_VECTOR2),
                         transform_param(XIMAGE_TM_BR_SHIFT, PT_VECTOR2),
                         transform_param(XIMAGE_TM_UR_SHIFT, PT_VECTOR2),
                         transform_param(XIMAGE_TM_UL_SHIFT, PT_VECTOR2)};
    // Border settings are read once and hold for all copies, unlike the transform parameters,
    // which are read again at each copy's own time.
    const bool border = m_pBorder->is_enabled();
    const float size = static_cast<float>(m_pBorder->get_size());
    const Vec2C zero(0.0f, 0.0f);

    // Copies are stored from the highest index down. As draw follows the stored order, copy 0 is
    // painted last and lies on top.
    for (int32_t k = n - 1; k >= 0; --k) {
        Affine2C b;
        b.set_identity();
        ColorC colour = fill;
        int32_t copyTime = time;
        // The three values are preset so that a copy the blur leaves unchanged is drawn in place,
        // in the fill colour, at the current time. A refused copy is skipped, so the list may hold
        // fewer than n quads.
        if (!m_pBlur->get_frame(k, &b, &colour, &copyTime))
            continue;
        const Vec2C p = vec_at(position, copyTime, zero);
        const Vec2C v = vec_at(pivot, copyTime, zero);
        const float r = rotation ? static_cast<FloatParamC*>(rotation)->value_at(copyTime) : 0.0f;
        const Vec2C s = vec_at(scale, copyTime, Vec2C(1.0f, 1.0f));
        // The pivot moves the picture first, then it is rotated, scaled and
        // moved to its position; the copy's own transformation comes first.
        m_rTM = Affine2C::trans(v) * Affine2C::rot(r * DEGREES_TO_RADIANS) * Affine2C::scale(s) *
                Affine2C::trans(p);
        // The copy's own matrix goes only into m, not into m_rTM. After the loop m_rTM therefore
        // holds the plain transform of the last copy accepted, the one with the lowest index.
        const Affine2C m = b * m_rTM;

        FrameQuadC quad;
        // The offsets are added before the transform, so they rotate and scale with the picture.
        // With no shifts and a border size of 5, the corner (-320, -240) gets the border point
        // (-325, -245).
        for (int32_t i = 0; i < 4; ++i) {
            const Vec2C shift = vec_at(shifts[i], copyTime, zero);
            quad.m_rPoints[i] = m.transform(corners[i] + shift);
            quad.m_rPoints[FRAME_QUAD_BORDER + i] =
                border ? m.transform(corners[i] + m_pBorder->get_shift(i) + shift + BORDER_DIRECTIONS[i] * size)
                       : quad.m_rPoints[i];
        }
        // Takes in the border points as well as the picture's corners, so the box and the
        // projection made from it leave room for the border.
        for (const Vec2C& point : quad.m_rPoints)
            extend(box, point);
        quad.m_rColor = colour;
        m_rFrames.push_back(quad);
    }
    m_rBBox = box;
}

void XImageEffectC::render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    // An undo copy has no groups of its own to draw from.
    if (!m_pTransform || !m_pAttributes || !m_pRender || !m_pBorder || !m_pBlur)
        return;
    // These three must be evaluated before compute_frames and draw, which read the border's size,
    // colour and shifts, the blur's copies and the render state from them.
    m_pRender->evaluate(time);
    m_pBorder->evaluate(time);
    m_pBlur->evaluate(time);

    // Without an image the effect still draws: an untextured quad of this half size in the fill
    // colour.
    float w = XIMAGE_EMPTY_HALF_SIZE;
    float h = XIMAGE_EMPTY_HALF_SIZE;
    ImageImportableC* image = frame_image(time, devices, frameTime);
    if (image) {
        w = image->get_width() * 0.5f;
        h = image->get_height() * 0.5f;
    }
    compute_frames(time, w, h);
    draw(time, devices, image);
}

void XImageEffectC::get_tex_coords(int32_t time, ImageImportableC* image, Vec2C out[4])
{
    // The whole picture is filled in first, so each early return below leaves valid coordinates.
    for (int32_t i = 0; i < 4; ++i)
        out[i] = WHOLE_PICTURE[i];
    if (!image || m_i32Selection == XIMAGE_SELECTION_WHOLE)
        return;
    ParamC* maps = attribute_param(XIMAGE_ATTR_IMAGE_MAPS, PT_FILE);
    if (!maps)
        return;
    FileHandleC* handle = nullptr;
    int32_t fileTime = 0;
    static_cast<FileParamC*>(maps)->get_file(time, &handle, &fileTime);
    ImportableC* importable = handle ? handle->get_importable() : nullptr;
    if (!importable || importable->get_super_class_id() != FamilyIdentC(FAMILY_IMAGE_MAP))
        return;
    // The index is not checked against the map count: the importable
    // answers for whatever it is asked.
    uint16_t rect[8] = {};
    static_cast<ImageMapImportableC*>(importable)->get_map_rect(static_cast<uint16_t>(m_i32Selection), rect);
    const float width = image->get_width();
    const float height = image->get_height();
    // The rectangle holds four x, y pairs in pixels, used in the corner order of the quads.
    // Dividing by the image size gives texture coordinates: x = 64 in an image 256 wide becomes
    // 0.25.
    for (int32_t i = 0; i < 4; ++i)
        out[i] = Vec2C(static_cast<float>(rect[2 * i]) / width, static_cast<float>(rect[2 * i + 1]) / height);
}

void XImageEffectC::draw(int32_t time, DeviceSetC* devices, ImageImportableC* image)
{
    // Without an OpenGL device that offers a viewport nothing is drawn, but the quads and the box
    // have already been updated for hit tests.
    DeviceBaseC* device = devices ? devices->query_interface(CLASSID_OPENGL_DEVICE) : nullptr;
    DeviceBaseC* viewInterface = device ? device->get_interface(FamilyIdentC(FAMILY_VIEWPORT)) : nullptr;
    if (!viewInterface || viewInterface->get_super_class_id() != FamilyIdentC(FAMILY_VIEWPORT))
        return;
    auto* viewport = static_cast<ViewportBaseC*>(viewInterface);
    const Box2C& box = m_rBBox;
    if (is_box(box)) {
        // Also for a box of zero width or height: its scissor is empty, so
        // the group's clears clear nothing.
        viewport->set_ortho(box, box.m_rFirst.x, box.m_rSecond.x, box.m_rSecond.y, box.m_rFirst.y, -1.0f, 1.0f);
    } else {
        // No copy, no box: the projection stays, the clears clear nothing.
        glScissor(0, 0, 0, 0);
        glEnable(GL_SCISSOR_TEST);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // The border is a filled quad behind the picture, not a hollow frame, so a translucent picture
    // shows its colour through. All borders are drawn before the first picture, which keeps one
    // copy's border from covering another copy's picture.
    if (m_pBorder->is_enabled()) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_SCISSOR_TEST);
        // With depth writes off the border leaves no depth values behind that could reject the
        // picture, which lies in the same plane.
        glDepthMask(GL_FALSE);
        const ColorC& c = m_pBorder->get_color();
        glBegin(GL_QUADS);
        glColor4f(c.r, c.g, c.b, c.a);
        for (const FrameQuadC& quad : m_rFrames)
            for (int32_t i = FRAME_QUAD_BORDER; i < FRAME_QUAD_POINTS; ++i)
                glVertex2f(quad.m_rPoints[i].x, quad.m_rPoints[i].y);
        glEnd();
        // The clears below reach the picture's box whether or not a border
        // was drawn: its scissor rectangle is still the one set above.
        glEnable(GL_SCISSOR_TEST);
    }

    // A clear set up in the group also removes the border just drawn.
    m_pRender->clear_buffers();
    // Applied after the border and the clears, so the group's state is in force for the picture
    // quads that follow.
    m_pRender->apply_state();

    if (image) {
        glEnable(GL_TEXTURE_2D);
        image->bind_texture(device, IMAGE_FLAG_CLAMP);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    Vec2C texCoords[4];
    get_tex_coords(time, image, texCoords);

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBegin(GL_QUADS);
    // The colour is set once per quad, since OpenGL keeps the current colour for the following
    // vertices; each blurred copy can thus have its own colour and alpha.
    for (const FrameQuadC& quad : m_rFrames) {
        const ColorC& c = quad.m_rColor;
        glColor4f(c.r, c.g, c.b, c.a);
        for (int32_t i = 0; i < 4; ++i) {
            glTexCoord2f(texCoords[i].x, texCoords[i].y);
            glVertex2f(quad.m_rPoints[i].x, quad.m_rPoints[i].y);
        }
    }
    glEnd();
    // Texturing is switched off again so that it does not carry over to whatever is drawn next.
    glDisable(GL_TEXTURE_2D);
}

// Includes the border. After a render without copies this is the inverted start box, whose first
// corner is greater than its second.
Box2C XImageEffectC::get_bbox() { return m_rBBox; }
// Points into the effect itself, so the matrix changes with the next compute_frames and the
// pointer is good only as long as the effect lives.
Affine2C* XImageEffectC::get_transform() { return &m_rTM; }

// ---- class descriptor ----

SharedBlockC* XImageDescC::create() { return new XImageEffectC(); }
int32_t XImageDescC::get_class_type() { return PluginClass::CLASS_TYPE_EFFECT; }
// Must match get_class_id of the effect that create makes; both return the same constant.
ClassIdentC XImageDescC::get_class_id() { return CLASSID_XIMAGE_EFFECT; }
FamilyIdentC XImageDescC::get_super_class_id() { return FamilyIdentC(FAMILY_EFFECT); }
const char* XImageDescC::get_name() { return "R-Odava"; }
const char* XImageDescC::get_description() { return "R-Odava effect"; }
const char* XImageDescC::get_author() { return zx::BUILD_AUTHOR; }
const char* XImageDescC::get_rights_notice() { return zx::BUILD_RIGHTS; }
const char* XImageDescC::get_web_address() { return zx::BUILD_WEB; }
const char* XImageDescC::get_help_file() { return "res://img_help.html"; }
int32_t XImageDescC::get_extension_count() { return 0; }
const char* XImageDescC::get_extension(int32_t) { return nullptr; }
int32_t XImageDescC::get_required_device_count() { return 1; }

// Index 0 names the device that draw asks for. Any other index yields the address of the null id,
// not a null pointer, so the result can be dereferenced.
const ClassIdentC* XImageDescC::get_required_device(int32_t index)
{
    return index == 0 ? &CLASSID_OPENGL_DEVICE : &CLASSID_NULL;
}

// One descriptor, built on the first call and shared by all callers; it has static lifetime, so
// nobody may delete it.
PluginClass::ClassDescC* ximage_class_desc()
{
    static XImageDescC s_rDesc;
    return &s_rDesc;
}
