// "Render" group: see render_state_group.h. The only file of the effect's
// groups that calls OpenGL.
#include "builtin/image/render_state_group.h"

#include <GL/gl.h>

#include <cstddef>
#include <iterator>

#include "animation/param.h"

namespace {

namespace E = zx::gl_enum;

// GLCallsC hands these numbers to OpenGL untranslated, so a wrong digit in the header would set
// the wrong state without any error from the compiler. Comparing them here, at compile time, turns
// such a slip into a build failure at no run-time cost.
static_assert(E::SRC_COLOR == GL_SRC_COLOR && E::ONE_MINUS_SRC_COLOR == GL_ONE_MINUS_SRC_COLOR &&
              E::SRC_ALPHA == GL_SRC_ALPHA && E::ONE_MINUS_SRC_ALPHA == GL_ONE_MINUS_SRC_ALPHA &&
              E::DST_ALPHA == GL_DST_ALPHA && E::ONE_MINUS_DST_ALPHA == GL_ONE_MINUS_DST_ALPHA &&
              E::DST_COLOR == GL_DST_COLOR && E::ONE_MINUS_DST_COLOR == GL_ONE_MINUS_DST_COLOR &&
              E::SRC_ALPHA_SATURATE == GL_SRC_ALPHA_SATURATE && E::ZERO == GL_ZERO && E::ONE == GL_ONE);
// Four of the eight comparison constants are enough for the header's own use. `evaluate` reaches
// the others by adding the label value to NEVER, which relies on OpenGL numbering them
// consecutively from 0x0200 to 0x0207.
static_assert(E::NEVER == GL_NEVER && E::LESS == GL_LESS && E::LEQUAL == GL_LEQUAL && E::ALWAYS == GL_ALWAYS);
// CLEAR also serves as the base for the sixteen logic operations, which `evaluate` derives by
// addition, so its value matters beyond the one operation it stands for.
static_assert(E::KEEP == GL_KEEP && E::REPLACE == GL_REPLACE && E::INCR == GL_INCR && E::DECR == GL_DECR &&
              E::INVERT == GL_INVERT && E::CLEAR == GL_CLEAR);
static_assert(E::FLAT == GL_FLAT && E::SMOOTH == GL_SMOOTH && E::FRONT == GL_FRONT && E::BACK == GL_BACK &&
              E::BOOL_TRUE == GL_TRUE && E::BOOL_FALSE == GL_FALSE);
static_assert(E::LIGHTING == GL_LIGHTING && E::BLEND == GL_BLEND && E::SCISSOR_TEST == GL_SCISSOR_TEST &&
              E::ALPHA_TEST == GL_ALPHA_TEST && E::DEPTH_TEST == GL_DEPTH_TEST &&
              E::STENCIL_TEST == GL_STENCIL_TEST && E::COLOR_LOGIC_OP == GL_COLOR_LOGIC_OP &&
              E::CULL_FACE == GL_CULL_FACE && E::POLYGON_SMOOTH == GL_POLYGON_SMOOTH &&
              E::POLYGON_OFFSET_FILL == GL_POLYGON_OFFSET_FILL && E::POLYGON_OFFSET_LINE == GL_POLYGON_OFFSET_LINE &&
              E::POLYGON_OFFSET_POINT == GL_POLYGON_OFFSET_POINT && E::LINE_SMOOTH == GL_LINE_SMOOTH &&
              E::POINT_SMOOTH == GL_POINT_SMOOTH && E::LINE_STIPPLE == GL_LINE_STIPPLE &&
              E::NORMALIZE == GL_NORMALIZE);
static_assert(E::COLOR_BUFFER_BIT == GL_COLOR_BUFFER_BIT && E::DEPTH_BUFFER_BIT == GL_DEPTH_BUFFER_BIT &&
              E::STENCIL_BUFFER_BIT == GL_STENCIL_BUFFER_BIT);

// Picks the parameter class `create_params` builds for a row. `evaluate` casts by id without
// checking the kind, so changing a row's kind also means changing the reader used for that id
// there.
enum class KindE { INTEGER, FLOAT, COLOR };
// Picks the label set an integer parameter gets in `create_params`. Float and colour rows are
// handled before labels are looked at, so they carry NONE.
enum class LabelsE {
    NONE,
    SWITCH,
    OFF_ON,
    MASK,
    SRC_FACTORS,
    DST_FACTORS,
    COMPARISON,
    STENCIL_OPS,
    LOGIC_OPS,
    CULLING
};

// One row per parameter. Default, range and increment are floats for every kind and are cut to
// integers for INTEGER rows; a float holds whole numbers this small exactly, 65535 included.
struct RenderParamDefC {
    // Doubles as the index into the chunk table, so it must lie in 0..RS_PARAM_COUNT - 1. The
    // position of the row itself only decides creation order.
    int32_t m_i32Id;
    const char* m_pName;
    uint32_t m_ui32Chunk;
    KindE m_eKind;
    int32_t m_i32Style;
    float m_fDefault; // colours: see COLOR_DEFAULTS
    float m_fMin;
    float m_fMax;
    // Integer rows need a whole number here: a fraction such as 0.01 would be cut to 0 when the
    // parameter is created.
    float m_fIncrement;
    LabelsE m_eLabels;
};

// One- and two-letter aliases that keep each row of the table below on a single line.
constexpr KindE I = KindE::INTEGER;
constexpr KindE F = KindE::FLOAT;
constexpr KindE C = KindE::COLOR;
constexpr LabelsE NO = LabelsE::NONE;
constexpr LabelsE SW = LabelsE::SWITCH;
constexpr LabelsE MK = LabelsE::MASK;
constexpr LabelsE CF = LabelsE::COMPARISON;
constexpr LabelsE SO = LabelsE::STENCIL_OPS;

// In creation order. A range of 0..0 means no clamping.
constexpr RenderParamDefC RENDER_PARAMS[RS_PARAM_COUNT] = {
    {RS_AMBIENT_COLOR, "Ambient Color", 0x3000, C, 16, 0, 0, 0, 0, NO},
    {RS_LIGHTING, "Lighting", 0x5000, I, 2, 0, -1, 1, 1, SW},
    {RS_FLAT_MODEL, "Flat Model", 0x7000, I, 2, 0, -1, 1, 1, SW},
    {RS_BLENDING, "Blending", 0x9000, I, 2, 0, -1, 1, 1, SW},
    {RS_SRC_BLEND, "Src Blend Factor", 0x9001, I, 2, 5, -1, 8, 1, LabelsE::SRC_FACTORS},
    {RS_DST_BLEND, "Dst Blend Factor", 0x9002, I, 2, 5, -1, 7, 1, LabelsE::DST_FACTORS},
    {RS_CLEAR_COLOR, "Clear Color Buffer", 0x9024, I, 2, 0, 0, 1, 1, LabelsE::OFF_ON},
    {RS_COLOR_VALUE, "Color Value", 0x9025, C, 16, 0, 0, 0, 0, NO},
    {RS_RED_MASK, "Red Color Mask", 0x9026, I, 2, 0, -1, 1, 1, MK},
    {RS_GREEN_MASK, "Green Color Mask", 0x9027, I, 2, 0, -1, 1, 1, MK},
    {RS_BLUE_MASK, "Blue Color Mask", 0x9028, I, 2, 0, -1, 1, 1, MK},
    {RS_ALPHA_MASK, "Alpha Color Mask", 0x9029, I, 2, 0, -1, 1, 1, MK},
    {RS_SCISSOR_TEST, "Scissor Test", 0x9008, I, 2, 0, -1, 1, 1, SW},
    {RS_DEPTH_TEST, "Depth Test", 0x9006, I, 2, 1, -1, 1, 1, SW},
    {RS_CLEAR_DEPTH, "Clear Depth Buffer", 0x9030, I, 2, 1, 0, 1, 1, LabelsE::OFF_ON},
    {RS_DEPTH_VALUE, "Depth Value", 0x9031, F, 1, 1, 0, 1, 0.01f, NO},
    {RS_DEPTH_MASK, "Depth Mask", 0x9032, I, 2, 0, -1, 1, 1, MK},
    {RS_DEPTH_FUNC, "Depth Function", 0x9007, I, 2, 3, -1, 7, 1, CF},
    {RS_STENCIL_TEST, "Stencil Test", 0x9009, I, 2, 0, -1, 1, 1, SW},
    {RS_CLEAR_STENCIL, "Clear Stencil Buffer", 0x9033, I, 2, 0, 0, 1, 1, LabelsE::OFF_ON},
    {RS_STENCIL_VALUE, "Stencil Value", 0x9034, I, 2, 0, 0, 0, 1, NO},
    {RS_STENCIL_FUNC, "Stencil Function", 0x9010, I, 2, 7, -1, 7, 1, CF},
    {RS_STENCIL_REF, "Stencil Ref", 0x9011, I, 1, 0, 0, 0, 1, NO},
    {RS_STENCIL_MASK, "Stencil Mask", 0x9012, I, 1, -1, 0, 0, 1, NO},
    {RS_STENCIL_SFAIL, "Stencil sfail", 0x9013, I, 2, -1, -1, 5, 1, SO},
    {RS_STENCIL_DPFAIL, "Stencil dpfail", 0x9014, I, 2, -1, -1, 5, 1, SO},
    {RS_STENCIL_DPPASS, "Stencil dppass", 0x9015, I, 2, -1, -1, 5, 1, SO},
    {RS_ALPHA_TEST, "Alpha Test", 0x9003, I, 2, -1, -1, 1, 1, SW},
    {RS_ALPHA_FUNC, "Alpha Function", 0x9004, I, 2, -1, -1, 7, 1, CF},
    {RS_ALPHA_COEF, "Alpha Coef", 0x9005, F, 1, 0, 0, 1, 0.01f, NO},
    {RS_LOGIC_OP, "LogicOp", 0x9016, I, 2, 0, -1, 1, 1, SW},
    {RS_LOGIC_OP_MODE, "LogicOpMode", 0x9017, I, 2, -1, -1, 15, 1, LabelsE::LOGIC_OPS},
    {RS_POLYGON_SMOOTH, "Polygon Smooth", 0x8000, I, 2, -1, -1, 1, 1, SW},
    {RS_OFFSET_FILL, "Polygon Offset Fill", 0x9020, I, 2, -1, -1, 1, 1, SW},
    {RS_OFFSET_LINE, "Polygon Offset Line", 0x9035, I, 2, -1, -1, 1, 1, SW},
    {RS_OFFSET_POINT, "Polygon Offset Point", 0x9036, I, 2, -1, -1, 1, 1, SW},
    {RS_OFFSET_FACTOR, "Polygon Offset Factor", 0x9021, F, 1, 1, 0, 0, 0.01f, NO},
    {RS_OFFSET_UNITS, "Polygon Offset Units", 0x9022, F, 1, 1, 0, 0, 0.01f, NO},
    {RS_LINE_SMOOTH, "Line Smooth", 0x9037, I, 2, -1, -1, 1, 1, SW},
    {RS_LINE_WIDTH, "Line Width", 0x9019, F, 1, 1, 0, 0, 0.01f, NO},
    {RS_LINE_STIPPLE, "Line Stipple", 0x9039, I, 2, -1, -1, 1, 1, SW},
    {RS_LS_FACTOR, "LS Factor", 0x9041, I, 1, 1, 1, 255, 1, NO},
    // Created with -1, which its range raises to 0.
    {RS_LS_PATTERN, "LS Pattern", 0x9042, I, 1, -1, 0, 65535, 1, NO},
    {RS_POINT_SMOOTH, "Point Smooth", 0x9038, I, 2, -1, -1, 1, 1, SW},
    {RS_POINT_SIZE, "Point Size", 0x9040, F, 1, 1, 0, 0, 0.01f, NO},
    {RS_CULL_FACE, "CullFace", 0x9018, I, 2, 1, -1, 1, 1, SW},
    {RS_CULLING, "Culling", 0x9043, I, 2, 1, -1, 1, 1, LabelsE::CULLING},
    {RS_NORMALIZE, "Normalize", 0x9023, I, 2, 1, -1, 1, 1, SW},
};

// Parameter ids in the order `save` writes them.
constexpr int32_t RENDER_SAVE_ORDER[RS_PARAM_COUNT] = {
    RS_AMBIENT_COLOR, RS_LIGHTING,      RS_FLAT_MODEL,     RS_POLYGON_SMOOTH, RS_BLENDING,       RS_SRC_BLEND,
    RS_DST_BLEND,     RS_ALPHA_TEST,    RS_ALPHA_FUNC,     RS_ALPHA_COEF,     RS_DEPTH_TEST,     RS_DEPTH_FUNC,
    RS_SCISSOR_TEST,  RS_STENCIL_TEST,  RS_STENCIL_FUNC,   RS_STENCIL_REF,    RS_STENCIL_MASK,   RS_STENCIL_SFAIL,
    RS_STENCIL_DPFAIL, RS_STENCIL_DPPASS, RS_LOGIC_OP,     RS_LOGIC_OP_MODE,  RS_CULL_FACE,      RS_CULLING,
    RS_LINE_WIDTH,    RS_OFFSET_FILL,   RS_OFFSET_FACTOR,  RS_OFFSET_UNITS,   RS_NORMALIZE,      RS_CLEAR_COLOR,
    RS_COLOR_VALUE,   RS_RED_MASK,      RS_GREEN_MASK,     RS_BLUE_MASK,      RS_ALPHA_MASK,     RS_CLEAR_DEPTH,
    RS_DEPTH_VALUE,   RS_DEPTH_MASK,    RS_CLEAR_STENCIL,  RS_STENCIL_VALUE,  RS_OFFSET_LINE,    RS_OFFSET_POINT,
    RS_LINE_SMOOTH,   RS_POINT_SMOOTH,  RS_LINE_STIPPLE,   RS_POINT_SIZE,     RS_LS_FACTOR,      RS_LS_PATTERN,
};

// Rearranges the chunk ids from table order into parameter id order, so that they can be looked up
// by id. For example the row of RS_CLEAR_DEPTH, id 12, puts 0x9030 into slot 12, although it is
// the fifteenth row.
constexpr auto make_chunk_ids()
{
    // The array is wrapped in a struct because a function cannot return a plain array. The braces
    // zero it, which constant evaluation needs before C++20.
    struct {
        uint32_t m_rIds[RS_PARAM_COUNT];
    } t{};
    for (const RenderParamDefC& d : RENDER_PARAMS)
        t.m_rIds[d.m_i32Id] = d.m_ui32Chunk;
    return t;
}

// Being constexpr, the table is built by the compiler, and an id outside the array would stop the
// build instead of writing past its end.
constexpr auto RENDER_CHUNKS = make_chunk_ids();

// Every id appears once in the table and once in the save order.
constexpr bool is_permutation_of_ids()
{
    // Both arrays count how often an id occurs. With as many entries as ids, a duplicate shows up
    // as a 2 in one slot and a 0 in another.
    int32_t seenTable[RS_PARAM_COUNT] = {};
    int32_t seenOrder[RS_PARAM_COUNT] = {};
    // A row left out of either table is caught as well: the array is filled up with zeros, which
    // reads as one more RS_AMBIENT_COLOR, id 0, and gives that id a count of 2.
    for (int32_t i = 0; i < RS_PARAM_COUNT; ++i) {
        ++seenTable[RENDER_PARAMS[i].m_i32Id];
        ++seenOrder[RENDER_SAVE_ORDER[i]];
    }
    for (int32_t i = 0; i < RS_PARAM_COUNT; ++i)
        if (seenTable[i] != 1 || seenOrder[i] != 1)
            return false;
    return true;
}
// When adding a parameter, raise RS_PARAM_COUNT and extend both the table and the save order; this
// assertion fails until the three agree.
static_assert(is_permutation_of_ids());

// The two arrays are indexed differently: the chunk ids by parameter id, the save order by
// position. Position 3 of the save order, for instance, holds RS_POLYGON_SMOOTH, id 32, whose
// chunk id is 0x8000. Both constructors pass this one layout to the base class.
const FixedGroupLayoutC RENDER_LAYOUT{RENDER_CHUNKS.m_rIds, RENDER_SAVE_ORDER, RS_PARAM_COUNT};

// Pairs a stored integer with the text shown for it. The number is what `evaluate` reads and
// translates, so renumbering a label changes the meaning of values already stored.
struct LabelC {
    int32_t m_i32Value;
    const char* m_pText;
};

constexpr LabelC SWITCH_LABELS[] = {{-1, "N/A"}, {0, "Disabled"}, {1, "Enabled"}};
constexpr LabelC OFF_ON_LABELS[] = {{0, "Off"}, {1, "On"}};
// The numbering runs against OpenGL's: 0 stands for GL_TRUE, which is 1 there. map_mask does the
// swap.
constexpr LabelC MASK_LABELS[] = {{-1, "N/A"}, {0, "GL_TRUE"}, {1, "GL_FALSE"}};
// Label values from 0 up are indexes into SRC_FACTORS, so the two lists must keep the same order
// and length.
constexpr LabelC SRC_FACTOR_LABELS[] = {{-1, "N/A"},
                                        {0, "GL_ZERO"},
                                        {1, "GL_ONE"},
                                        {2, "GL_DST_COLOR"},
                                        {3, "GL_ONE_MINUS_DST_COLOR"},
                                        {4, "GL_SRC_ALPHA_SATURATE"},
                                        {5, "GL_SRC_ALPHA"},
                                        {6, "GL_ONE_MINUS_SRC_ALPHA"},
                                        {7, "GL_DST_ALPHA"},
                                        {8, "GL_ONE_MINUS_DST_ALPHA"}};
// Numbered differently from the source factors, since the choices differ: 5 is GL_SRC_ALPHA there
// and GL_ONE_MINUS_SRC_ALPHA here. The default of 5 for both parameters therefore gives ordinary
// alpha blending.
constexpr LabelC DST_FACTOR_LABELS[] = {{-1, "N/A"},
                                        {0, "GL_ZERO"},
                                        {1, "GL_ONE"},
                                        {2, "GL_SRC_COLOR"},
                                        {3, "GL_ONE_MINUS_SRC_COLOR"},
                                        {4, "GL_SRC_ALPHA"},
                                        {5, "GL_ONE_MINUS_SRC_ALPHA"},
                                        {6, "GL_DST_ALPHA"},
                                        {7, "GL_ONE_MINUS_DST_ALPHA"}};
// Values 0 to 7 follow OpenGL's own order, which lets map_range translate them by addition instead
// of through a table.
constexpr LabelC COMPARISON_LABELS[] = {{-1, "N/A"},       {0, "GL_NEVER"},    {1, "GL_LESS"},
                                        {2, "GL_EQUAL"},   {3, "GL_LEQUAL"},   {4, "GL_GREATER"},
                                        {5, "GL_NOTEQUAL"}, {6, "GL_GEQUAL"},  {7, "GL_ALWAYS"}};
// Indexes into STENCIL_OPS, in the same order.
constexpr LabelC STENCIL_OP_LABELS[] = {{-1, "N/A"},     {0, "GL_ZERO"}, {1, "GL_KEEP"}, {2, "GL_REPLACE"},
                                        {3, "GL_INCR"}, {4, "GL_DECR"}, {5, "GL_INVERT"}};
// In OpenGL's numeric order from GL_CLEAR on, as map_range needs: 10 becomes 0x1500 + 10 = 0x150A,
// which is GL_INVERT.
constexpr LabelC LOGIC_OP_LABELS[] = {
    {-1, "N/A"},        {0, "GL_CLEAR"},          {1, "GL_AND"},       {2, "GL_AND_REVERSE"},
    {3, "GL_COPY"},     {4, "GL_AND_INVERTED"},   {5, "GL_NOOP"},      {6, "GL_XOR"},
    {7, "GL_OR"},       {8, "GL_NOR"},            {9, "GL_EQUIV"},     {10, "GL_INVERT"},
    {11, "GL_OR_REVERSE"}, {12, "GL_COPY_INVERTED"}, {13, "GL_OR_INVERTED"}, {14, "GL_NAND"},
    {15, "GL_SET"}};
constexpr LabelC CULLING_LABELS[] = {{-1, "N/A"}, {0, "GL_FRONT"}, {1, "GL_BACK"}};

// Taking the array by reference lets the compiler deduce its length, so label sets of different
// sizes share this one function and no count has to be kept in step.
template <size_t N>
void add_labels(IntParamC* p, const LabelC (&labels)[N])
{
    for (const LabelC& l : labels)
        p->set_label(l.m_i32Value, l.m_pText);
}

// Label value to OpenGL constant; a value without label goes as it is.
constexpr uint32_t SRC_FACTORS[] = {E::ZERO,      E::ONE,       E::DST_COLOR,           E::ONE_MINUS_DST_COLOR,
                                    E::SRC_ALPHA_SATURATE, E::SRC_ALPHA, E::ONE_MINUS_SRC_ALPHA, E::DST_ALPHA,
                                    E::ONE_MINUS_DST_ALPHA};
constexpr uint32_t DST_FACTORS[] = {E::ZERO,      E::ONE,       E::SRC_COLOR, E::ONE_MINUS_SRC_COLOR,
                                    E::SRC_ALPHA, E::ONE_MINUS_SRC_ALPHA, E::DST_ALPHA, E::ONE_MINUS_DST_ALPHA};
// A table is needed because these constants are not consecutive: ZERO is 0, KEEP to DECR run from
// 0x1E00 to 0x1E03, and INVERT is 0x150A.
constexpr uint32_t STENCIL_OPS[] = {E::ZERO, E::KEEP, E::REPLACE, E::INCR, E::DECR, E::INVERT};

// Looks a label value up in its table: 5 in SRC_FACTORS gives 0x0302, GL_SRC_ALPHA. Both ends are
// checked because stored values may lie outside the labels; -1 comes back as -1, which the apply
// sequence recognises as RS_NONE.
template <size_t N>
int32_t map_value(int32_t v, const uint32_t (&table)[N])
{
    if (v >= 0 && v < int32_t(N))
        return int32_t(table[v]);
    return v;
}

// The same translation for constants that OpenGL numbers consecutively. With `first` at NEVER and
// a count of 8, the value 3 gives 0x0203, GL_LEQUAL, while -1 and 8 come back unchanged.
int32_t map_range(int32_t v, uint32_t first, int32_t count)
{
    return v >= 0 && v < count ? int32_t(first) + v : v;
}

// Swaps the label values into OpenGL booleans: the default 0 becomes 1, so writing is enabled, and
// 1 becomes 0. A -1 passes through, and a single -1 among the four colour channels makes
// apply_render_state skip the whole colour mask call.
int32_t map_mask(int32_t v)
{
    if (v == 0)
        return int32_t(E::BOOL_TRUE);
    if (v == 1)
        return int32_t(E::BOOL_FALSE);
    return v;
}

// The OpenGL side of the two sequences.
struct GLCallsC {
    void enable(uint32_t cap) { glEnable(cap); }
    void disable(uint32_t cap) { glDisable(cap); }
    void color_mask(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { glColorMask(r, g, b, a); }
    void shade_model(uint32_t mode) { glShadeModel(mode); }
    void blend_func(uint32_t src, uint32_t dst) { glBlendFunc(src, dst); }
    void alpha_func(uint32_t func, float ref) { glAlphaFunc(func, ref); }
    void depth_func(uint32_t func) { glDepthFunc(func); }
    void depth_mask(uint8_t flag) { glDepthMask(flag); }
    void stencil_func(uint32_t func, int32_t ref, uint32_t mask) { glStencilFunc(func, ref, mask); }
    void stencil_op(uint32_t sfail, uint32_t dpfail, uint32_t dppass) { glStencilOp(sfail, dpfail, dppass); }
    void logic_op(uint32_t op) { glLogicOp(op); }
    void cull_face(uint32_t face) { glCullFace(face); }
    void polygon_offset(float factor, float units) { glPolygonOffset(factor, units); }
    void line_width(float width) { glLineWidth(width); }
    void point_size(float size) { glPointSize(size); }
    void line_stipple(int32_t factor, uint16_t pattern) { glLineStipple(factor, pattern); }
    // OpenGL reads four floats through this pointer, so callers must pass a full RGBA array, as
    // m_rAmbient is.
    void light_model_ambient(const float* colour) { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour); }
    void clear_color(float r, float g, float b, float a) { glClearColor(r, g, b, a); }
    void clear_depth(double depth) { glClearDepth(depth); }
    void clear_stencil(int32_t value) { glClearStencil(value); }
    // glClear obeys the scissor test and the write masks in force at the time of the call. The
    // clear sequence sets neither, so what it clears also depends on state set before it.
    void clear(uint32_t mask) { glClear(mask); }
};

} // namespace

RenderStateGroupC::RenderStateGroupC(EffectC* parent, int32_t id)
    : FixedParamGroupC(parent, id, "Render", RENDER_LAYOUT)
{
    create_params();
}

// Builds on the layout alone and leaves out `create_params`; the readers in `evaluate` therefore
// have to cope with a parameter that is absent.
RenderStateGroupC::RenderStateGroupC(EditableBlockC* liveObject) : FixedParamGroupC(liveObject, RENDER_LAYOUT) {}

RenderStateGroupC* RenderStateGroupC::create() { return new RenderStateGroupC(nullptr, 0); }

EditableBlockC* RenderStateGroupC::create_for_undo(EditableBlockC* liveObject)
{
    return new RenderStateGroupC(liveObject);
}

// Walks the table in creation order but files each parameter under its id, so the slot used by
// `param_at` does not depend on the row's position.
void RenderStateGroupC::create_params()
{
    for (const RenderParamDefC& d : RENDER_PARAMS) {
        if (d.m_eKind == KindE::COLOR) {
            // A row has room for only one float as default, so the two colours get theirs here:
            // dark grey for the ambient light, which is also OpenGL's initial value, and opaque
            // black for the clear colour.
            const ColorC value = d.m_i32Id == RS_AMBIENT_COLOR ? ColorC{0.2f, 0.2f, 0.2f, 1.0f}
                                                                : ColorC{0.0f, 0.0f, 0.0f, 1.0f};
            set_param(d.m_i32Id, new ColorParamC(this, d.m_pName, value, d.m_i32Id, d.m_i32Style, true));
            continue;
        }
        if (d.m_eKind == KindE::FLOAT) {
            set_param(d.m_i32Id, new FloatParamC(this, d.m_pName, d.m_fDefault, d.m_i32Id, d.m_i32Style, true,
                                                 d.m_fMin, d.m_fMax, d.m_fIncrement));
            continue;
        }
        // The casts cut towards zero and lose nothing for the whole numbers in the integer rows.
        // Equal limits of 0 and 0 go through as they are and mean an unlimited range.
        auto* p = new IntParamC(this, d.m_pName, int32_t(d.m_fDefault), d.m_i32Id, d.m_i32Style, true,
                                int32_t(d.m_fMin), int32_t(d.m_fMax), int32_t(d.m_fIncrement));
        // There is no default case, so compilers that check enum switches can warn when a new
        // label set is not handled here.
        switch (d.m_eLabels) {
        case LabelsE::SWITCH:
            add_labels(p, SWITCH_LABELS);
            break;
        case LabelsE::OFF_ON:
            add_labels(p, OFF_ON_LABELS);
            break;
        case LabelsE::MASK:
            add_labels(p, MASK_LABELS);
            break;
        case LabelsE::SRC_FACTORS:
            add_labels(p, SRC_FACTOR_LABELS);
            break;
        case LabelsE::DST_FACTORS:
            add_labels(p, DST_FACTOR_LABELS);
            break;
        case LabelsE::COMPARISON:
            add_labels(p, COMPARISON_LABELS);
            break;
        case LabelsE::STENCIL_OPS:
            add_labels(p, STENCIL_OP_LABELS);
            break;
        case LabelsE::LOGIC_OPS:
            add_labels(p, LOGIC_OP_LABELS);
            break;
        case LabelsE::CULLING:
            add_labels(p, CULLING_LABELS);
            break;
        case LabelsE::NONE:
            break;
        }
        set_param(d.m_i32Id, p);
    }
}

// Refreshes the whole cache from the parameters at `time`. Every field is assigned on each call,
// so nothing carries over from the previous frame, including the blend factors that the apply
// sequence may have overwritten with GL_ONE.
void RenderStateGroupC::evaluate(int32_t time)
{
    // A missing parameter reads as -1, which leaves the state alone for switches and for
    // translated constants. The cast is valid only for ids whose table row is of kind INTEGER; the
    // two readers below depend on their kinds in the same way.
    auto i = [&](int32_t id) {
        ParamC* p = param_at(id);
        return p ? static_cast<IntParamC*>(p)->value_at(time) : RS_NONE;
    };
    auto f = [&](int32_t id) {
        ParamC* p = param_at(id);
        return p ? static_cast<FloatParamC*>(p)->value_at(time) : 0.0f;
    };
    // Spreads the colour into four consecutive floats, the form in which glLightModelfv takes the
    // ambient colour.
    auto c = [&](int32_t id, float* out) {
        ParamC* p = param_at(id);
        const ColorC v = p ? static_cast<ColorParamC*>(p)->value_at(time) : ColorC{};
        out[0] = v.r;
        out[1] = v.g;
        out[2] = v.b;
        out[3] = v.a;
    };
    // -1 becomes 0xFF: leave the state alone.
    auto b = [&](int32_t id) { return static_cast<uint8_t>(i(id)); };

    RenderStateC& s = m_rState;
    c(RS_AMBIENT_COLOR, s.m_rAmbient);
    s.m_ui8Lighting = b(RS_LIGHTING);
    s.m_ui8FlatModel = b(RS_FLAT_MODEL);
    s.m_ui8Blending = b(RS_BLENDING);
    // Source and destination must each use their own table, because the same number names
    // different factors in the two lists.
    s.m_i32SrcFactor = map_value(i(RS_SRC_BLEND), SRC_FACTORS);
    s.m_i32DstFactor = map_value(i(RS_DST_BLEND), DST_FACTORS);
    s.m_ui8ClearColor = b(RS_CLEAR_COLOR);
    c(RS_COLOR_VALUE, s.m_rClearColor);
    s.m_rColorMask[0] = map_mask(i(RS_RED_MASK));
    s.m_rColorMask[1] = map_mask(i(RS_GREEN_MASK));
    s.m_rColorMask[2] = map_mask(i(RS_BLUE_MASK));
    s.m_rColorMask[3] = map_mask(i(RS_ALPHA_MASK));
    s.m_ui8ScissorTest = b(RS_SCISSOR_TEST);
    s.m_ui8DepthTest = b(RS_DEPTH_TEST);
    s.m_ui8ClearDepth = b(RS_CLEAR_DEPTH);
    s.m_fDepthValue = f(RS_DEPTH_VALUE);
    s.m_i32DepthMask = map_mask(i(RS_DEPTH_MASK));
    // The count of 8 covers NEVER to ALWAYS. The default 3 becomes GL_LEQUAL, the value the cache
    // also starts with.
    s.m_i32DepthFunc = map_range(i(RS_DEPTH_FUNC), E::NEVER, 8);
    s.m_ui8StencilTest = b(RS_STENCIL_TEST);
    s.m_ui8ClearStencil = b(RS_CLEAR_STENCIL);
    s.m_i32StencilValue = i(RS_STENCIL_VALUE);
    s.m_i32StencilFunc = map_range(i(RS_STENCIL_FUNC), E::NEVER, 8);
    s.m_i32StencilRef = i(RS_STENCIL_REF);
    // Here -1 is a real value, not "N/A": converted to unsigned it becomes 0xFFFFFFFF, a mask with
    // all bits set. That is why it goes through neither a mapping nor a check for RS_NONE.
    s.m_i32StencilMask = i(RS_STENCIL_MASK);
    // The three operations reach OpenGL in a single call, which is made only when none of them is
    // -1. Setting one and leaving the others at "N/A" therefore has no effect.
    s.m_i32StencilFail = map_value(i(RS_STENCIL_SFAIL), STENCIL_OPS);
    s.m_i32StencilDepthFail = map_value(i(RS_STENCIL_DPFAIL), STENCIL_OPS);
    s.m_i32StencilDepthPass = map_value(i(RS_STENCIL_DPPASS), STENCIL_OPS);
    s.m_ui8AlphaTest = b(RS_ALPHA_TEST);
    s.m_i32AlphaFunc = map_range(i(RS_ALPHA_FUNC), E::NEVER, 8);
    s.m_fAlphaCoef = f(RS_ALPHA_COEF);
    s.m_ui8LogicOp = b(RS_LOGIC_OP);
    // All sixteen logic operations follow CLEAR without a gap. The mode is independent of the
    // switch above it: either can be set while the other stays "N/A".
    s.m_i32LogicOpMode = map_range(i(RS_LOGIC_OP_MODE), E::CLEAR, 16);
    s.m_ui8PolygonSmooth = b(RS_POLYGON_SMOOTH);
    s.m_ui8OffsetFill = b(RS_OFFSET_FILL);
    s.m_ui8OffsetLine = b(RS_OFFSET_LINE);
    s.m_ui8OffsetPoint = b(RS_OFFSET_POINT);
    s.m_fOffsetFactor = f(RS_OFFSET_FACTOR);
    s.m_fOffsetUnits = f(RS_OFFSET_UNITS);
    s.m_ui8LineSmooth = b(RS_LINE_SMOOTH);
    s.m_fLineWidth = f(RS_LINE_WIDTH);
    s.m_ui8LineStipple = b(RS_LINE_STIPPLE);
    s.m_i32LSFactor = i(RS_LS_FACTOR);
    // OpenGL takes a 16-bit pattern, and the parameter's range of 0 to 65535 fits it exactly. A
    // missing parameter reads as -1 and becomes 0xFFFF, a solid line.
    s.m_ui16LSPattern = static_cast<uint16_t>(i(RS_LS_PATTERN));
    s.m_ui8PointSmooth = b(RS_POINT_SMOOTH);
    s.m_fPointSize = f(RS_POINT_SIZE);
    s.m_ui8CullFace = b(RS_CULL_FACE);
    // Kept as a switch byte instead of an OpenGL constant; the face is chosen only in
    // apply_render_state.
    s.m_ui8Culling = b(RS_CULLING);
    s.m_ui8Normalize = b(RS_NORMALIZE);
}

void RenderStateGroupC::clear_buffers()
{
    // The call target has no data, so making one per call costs nothing. It needs a name because
    // the sequence takes it by non-const reference, which cannot bind to a temporary.
    GLCallsC gl;
    clear_buffers_with(gl);
}

// Works from the values of the last `evaluate`, or from the cache's initial values if there was
// none. It is not const in effect: the sequence may replace blend factors in the cache.
void RenderStateGroupC::apply_state()
{
    GLCallsC gl;
    apply_state_with(gl);
}
