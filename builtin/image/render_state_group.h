// "Render": the R-Odava effect's group 2. Exposes a large part of the
// fixed-function OpenGL state as 48 animatable parameters; every on/off
// parameter has a third value, "N/A" (-1), that leaves its piece of state as
// it was, so an effect changes only what its author set. Once a frame the
// effect calls `evaluate` (all values read and turned into OpenGL constants,
// the only parameter reads), then, just before drawing, `clear_buffers` and
// `apply_state` (fixed call sequences, no parameter reads). Nothing restores
// the state afterwards: effects drawn later inherit it.
//
// The cache (`RenderStateC`) and the call sequences are kept apart from
// OpenGL itself: the sequences are templates over a call target, which is
// OpenGL in render_state_group.cpp (the only file here that includes it) and
// a recorder in the tests.
//
// Value rules, where stored documents can hold more than the labels:
// - a labelled value goes to OpenGL as its constant; any other value as the
//   plain integer; -1 never reaches OpenGL.
// - a switch (and a clear flag) is "N/A" at -1, off at 0, on otherwise;
//   "Culling" culls front faces for any value but 0 and -1.
// - the source and destination blend factors GL_DST_ALPHA and
//   GL_ONE_MINUS_DST_ALPHA become GL_ONE in `apply_state` (the window has no
//   alpha to blend with), and stay GL_ONE in the cache until the next
//   `evaluate`.
//
// Owned by its R-Odava effect; the thread that owns the OpenGL context.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "builtin/image/fixed_param_group.h"

// OpenGL enumerants the cache holds, as numbers, so that this header needs
// no OpenGL header (render_state_group.cpp checks them against OpenGL's).
namespace zx::gl_enum {
constexpr uint32_t ZERO = 0;
constexpr uint32_t ONE = 1;
constexpr uint32_t BOOL_FALSE = 0;
constexpr uint32_t BOOL_TRUE = 1;
constexpr uint32_t SRC_COLOR = 0x0300;
constexpr uint32_t ONE_MINUS_SRC_COLOR = 0x0301;
constexpr uint32_t SRC_ALPHA = 0x0302;
constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr uint32_t DST_ALPHA = 0x0304;
constexpr uint32_t ONE_MINUS_DST_ALPHA = 0x0305;
constexpr uint32_t DST_COLOR = 0x0306;
constexpr uint32_t ONE_MINUS_DST_COLOR = 0x0307;
constexpr uint32_t SRC_ALPHA_SATURATE = 0x0308;
constexpr uint32_t NEVER = 0x0200;
constexpr uint32_t LESS = 0x0201;
constexpr uint32_t LEQUAL = 0x0203;
constexpr uint32_t ALWAYS = 0x0207;
constexpr uint32_t KEEP = 0x1E00;
constexpr uint32_t REPLACE = 0x1E01;
constexpr uint32_t INCR = 0x1E02;
constexpr uint32_t DECR = 0x1E03;
constexpr uint32_t INVERT = 0x150A;
constexpr uint32_t CLEAR = 0x1500;
constexpr uint32_t FLAT = 0x1D00;
constexpr uint32_t SMOOTH = 0x1D01;
constexpr uint32_t FRONT = 0x0404;
constexpr uint32_t BACK = 0x0405;
constexpr uint32_t LIGHTING = 0x0B50;
constexpr uint32_t BLEND = 0x0BE2;
constexpr uint32_t SCISSOR_TEST = 0x0C11;
constexpr uint32_t ALPHA_TEST = 0x0BC0;
constexpr uint32_t DEPTH_TEST = 0x0B71;
constexpr uint32_t STENCIL_TEST = 0x0B90;
constexpr uint32_t COLOR_LOGIC_OP = 0x0BF2;
constexpr uint32_t CULL_FACE = 0x0B44;
constexpr uint32_t POLYGON_SMOOTH = 0x0B41;
constexpr uint32_t POLYGON_OFFSET_FILL = 0x8037;
constexpr uint32_t POLYGON_OFFSET_LINE = 0x2A02;
constexpr uint32_t POLYGON_OFFSET_POINT = 0x2A01;
constexpr uint32_t LINE_SMOOTH = 0x0B20;
constexpr uint32_t POINT_SMOOTH = 0x0B10;
constexpr uint32_t LINE_STIPPLE = 0x0B24;
constexpr uint32_t NORMALIZE = 0x0BA1;
constexpr uint32_t COLOR_BUFFER_BIT = 0x4000;
constexpr uint32_t DEPTH_BUFFER_BIT = 0x0100;
constexpr uint32_t STENCIL_BUFFER_BIT = 0x0400;
} // namespace zx::gl_enum

// Parameter ids (creation order differs: see render_state_group.cpp).
constexpr int32_t RS_AMBIENT_COLOR = 0;
constexpr int32_t RS_LIGHTING = 1;
constexpr int32_t RS_FLAT_MODEL = 2;
constexpr int32_t RS_BLENDING = 3;
constexpr int32_t RS_SRC_BLEND = 4;
constexpr int32_t RS_DST_BLEND = 5;
constexpr int32_t RS_CLEAR_COLOR = 6;
constexpr int32_t RS_COLOR_VALUE = 7;
constexpr int32_t RS_RED_MASK = 8;
constexpr int32_t RS_GREEN_MASK = 9;
constexpr int32_t RS_BLUE_MASK = 10;
constexpr int32_t RS_ALPHA_MASK = 11;
constexpr int32_t RS_CLEAR_DEPTH = 12;
constexpr int32_t RS_DEPTH_VALUE = 13;
constexpr int32_t RS_DEPTH_MASK = 14;
constexpr int32_t RS_DEPTH_TEST = 15;
constexpr int32_t RS_DEPTH_FUNC = 16;
constexpr int32_t RS_CLEAR_STENCIL = 17;
constexpr int32_t RS_STENCIL_VALUE = 18;
constexpr int32_t RS_STENCIL_TEST = 19;
constexpr int32_t RS_STENCIL_FUNC = 20;
constexpr int32_t RS_STENCIL_REF = 21;
constexpr int32_t RS_STENCIL_MASK = 22;
constexpr int32_t RS_STENCIL_SFAIL = 23;
constexpr int32_t RS_STENCIL_DPFAIL = 24;
constexpr int32_t RS_STENCIL_DPPASS = 25;
constexpr int32_t RS_ALPHA_TEST = 26;
constexpr int32_t RS_ALPHA_FUNC = 27;
constexpr int32_t RS_ALPHA_COEF = 28;
constexpr int32_t RS_LOGIC_OP = 29;
constexpr int32_t RS_LOGIC_OP_MODE = 30;
constexpr int32_t RS_SCISSOR_TEST = 31;
constexpr int32_t RS_POLYGON_SMOOTH = 32;
constexpr int32_t RS_OFFSET_FILL = 33;
constexpr int32_t RS_OFFSET_LINE = 34;
constexpr int32_t RS_OFFSET_POINT = 35;
constexpr int32_t RS_OFFSET_FACTOR = 36;
constexpr int32_t RS_OFFSET_UNITS = 37;
constexpr int32_t RS_LINE_SMOOTH = 38;
constexpr int32_t RS_LINE_WIDTH = 39;
constexpr int32_t RS_LINE_STIPPLE = 40;
constexpr int32_t RS_LS_FACTOR = 41;
constexpr int32_t RS_LS_PATTERN = 42;
constexpr int32_t RS_POINT_SMOOTH = 43;
constexpr int32_t RS_POINT_SIZE = 44;
constexpr int32_t RS_CULL_FACE = 45;
constexpr int32_t RS_CULLING = 46;
constexpr int32_t RS_NORMALIZE = 47;
constexpr int32_t RS_PARAM_COUNT = 48;

// A switch byte that leaves its state alone ("N/A", -1 as a byte).
constexpr uint8_t RS_LEAVE = 0xFF;
// A constant that is not given to OpenGL ("N/A").
constexpr int32_t RS_NONE = -1;

// The values of one `evaluate`, as OpenGL takes them.
struct RenderStateC {
    float m_rAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    uint8_t m_ui8Lighting = 0;
    uint8_t m_ui8FlatModel = 0;
    uint8_t m_ui8Blending = 0;
    uint8_t m_ui8ScissorTest = 0;
    uint8_t m_ui8DepthTest = 1;
    uint8_t m_ui8StencilTest = 0;
    uint8_t m_ui8AlphaTest = RS_LEAVE;
    uint8_t m_ui8LogicOp = 0;
    uint8_t m_ui8PolygonSmooth = RS_LEAVE;
    uint8_t m_ui8OffsetFill = RS_LEAVE;
    uint8_t m_ui8OffsetLine = RS_LEAVE;
    uint8_t m_ui8OffsetPoint = RS_LEAVE;
    uint8_t m_ui8LineSmooth = RS_LEAVE;
    uint8_t m_ui8LineStipple = RS_LEAVE;
    uint8_t m_ui8PointSmooth = RS_LEAVE;
    uint8_t m_ui8CullFace = 1;
    uint8_t m_ui8Culling = 1;
    uint8_t m_ui8Normalize = 1;
    uint8_t m_ui8ClearColor = 0;
    uint8_t m_ui8ClearDepth = 1;
    uint8_t m_ui8ClearStencil = 0;
    int32_t m_i32SrcFactor = int32_t(zx::gl_enum::SRC_ALPHA);
    int32_t m_i32DstFactor = int32_t(zx::gl_enum::ONE_MINUS_SRC_ALPHA);
    int32_t m_i32DepthFunc = int32_t(zx::gl_enum::LEQUAL);
    int32_t m_i32StencilFunc = int32_t(zx::gl_enum::ALWAYS);
    int32_t m_i32AlphaFunc = RS_NONE;
    int32_t m_i32StencilFail = RS_NONE;
    int32_t m_i32StencilDepthFail = RS_NONE;
    int32_t m_i32StencilDepthPass = RS_NONE;
    int32_t m_i32LogicOpMode = RS_NONE;
    int32_t m_rColorMask[4] = {1, 1, 1, 1};
    int32_t m_i32DepthMask = 1;
    float m_fAlphaCoef = 0.0f;
    float m_fDepthValue = 1.0f;
    float m_fOffsetFactor = 1.0f;
    float m_fOffsetUnits = 1.0f;
    float m_fLineWidth = 1.0f;
    float m_fPointSize = 1.0f;
    int32_t m_i32StencilRef = 0;
    int32_t m_i32StencilMask = -1;
    int32_t m_i32StencilValue = 0;
    int32_t m_i32LSFactor = 1;
    uint16_t m_ui16LSPattern = 0;
    float m_rClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

namespace zx {

inline bool render_switch_on(uint8_t v) { return v != 0 && v != RS_LEAVE; }

template <class GL>
void render_switch(GL& gl, uint8_t v, uint32_t capability)
{
    if (v == RS_LEAVE)
        return;
    if (v)
        gl.enable(capability);
    else
        gl.disable(capability);
}

// The clears of one frame: colour, depth and stencil as their flags say,
// then one clear call, also with an empty mask.
template <class GL>
void clear_render_buffers(const RenderStateC& s, GL& gl)
{
    uint32_t mask = 0;
    if (render_switch_on(s.m_ui8ClearColor)) {
        gl.clear_color(s.m_rClearColor[0], s.m_rClearColor[1], s.m_rClearColor[2], s.m_rClearColor[3]);
        mask |= gl_enum::COLOR_BUFFER_BIT;
    }
    if (render_switch_on(s.m_ui8ClearDepth)) {
        gl.clear_depth(s.m_fDepthValue);
        mask |= gl_enum::DEPTH_BUFFER_BIT;
    }
    if (render_switch_on(s.m_ui8ClearStencil)) {
        gl.clear_stencil(s.m_i32StencilValue);
        mask |= gl_enum::STENCIL_BUFFER_BIT;
    }
    gl.clear(mask);
}

// The state of one frame, in the order documents were authored against.
template <class GL>
void apply_render_state(RenderStateC& s, GL& gl)
{
    using namespace gl_enum;
    const int32_t* m = s.m_rColorMask;
    if (m[0] != RS_NONE && m[1] != RS_NONE && m[2] != RS_NONE && m[3] != RS_NONE)
        gl.color_mask(uint8_t(m[0]), uint8_t(m[1]), uint8_t(m[2]), uint8_t(m[3]));
    render_switch(gl, s.m_ui8ScissorTest, SCISSOR_TEST);
    if (s.m_ui8FlatModel != RS_LEAVE)
        gl.shade_model(s.m_ui8FlatModel ? FLAT : SMOOTH);
    render_switch(gl, s.m_ui8Blending, BLEND);
    if (s.m_i32SrcFactor != RS_NONE && s.m_i32DstFactor != RS_NONE) {
        for (int32_t* f : {&s.m_i32SrcFactor, &s.m_i32DstFactor})
            if (*f == int32_t(DST_ALPHA) || *f == int32_t(ONE_MINUS_DST_ALPHA))
                *f = int32_t(ONE);
        gl.blend_func(uint32_t(s.m_i32SrcFactor), uint32_t(s.m_i32DstFactor));
    }
    render_switch(gl, s.m_ui8AlphaTest, ALPHA_TEST);
    if (s.m_i32AlphaFunc != RS_NONE)
        gl.alpha_func(uint32_t(s.m_i32AlphaFunc), s.m_fAlphaCoef);
    render_switch(gl, s.m_ui8DepthTest, DEPTH_TEST);
    if (s.m_i32DepthFunc != RS_NONE)
        gl.depth_func(uint32_t(s.m_i32DepthFunc));
    if (s.m_i32DepthMask != RS_NONE)
        gl.depth_mask(uint8_t(s.m_i32DepthMask));
    render_switch(gl, s.m_ui8StencilTest, STENCIL_TEST);
    if (s.m_i32StencilFunc != RS_NONE)
        gl.stencil_func(uint32_t(s.m_i32StencilFunc), s.m_i32StencilRef, uint32_t(s.m_i32StencilMask));
    if (s.m_i32StencilFail != RS_NONE && s.m_i32StencilDepthFail != RS_NONE && s.m_i32StencilDepthPass != RS_NONE)
        gl.stencil_op(uint32_t(s.m_i32StencilFail), uint32_t(s.m_i32StencilDepthFail),
                      uint32_t(s.m_i32StencilDepthPass));
    render_switch(gl, s.m_ui8LogicOp, COLOR_LOGIC_OP);
    if (s.m_i32LogicOpMode != RS_NONE)
        gl.logic_op(uint32_t(s.m_i32LogicOpMode));
    // Value 1 culls front faces although its label says "GL_BACK": stored
    // documents were made looking at this behaviour.
    if (s.m_ui8Culling != RS_LEAVE)
        gl.cull_face(s.m_ui8Culling ? FRONT : BACK);
    render_switch(gl, s.m_ui8CullFace, CULL_FACE);
    render_switch(gl, s.m_ui8PolygonSmooth, POLYGON_SMOOTH);
    render_switch(gl, s.m_ui8OffsetFill, POLYGON_OFFSET_FILL);
    render_switch(gl, s.m_ui8OffsetLine, POLYGON_OFFSET_LINE);
    render_switch(gl, s.m_ui8OffsetPoint, POLYGON_OFFSET_POINT);
    gl.polygon_offset(s.m_fOffsetFactor, s.m_fOffsetUnits);
    render_switch(gl, s.m_ui8LineSmooth, LINE_SMOOTH);
    gl.line_width(s.m_fLineWidth);
    render_switch(gl, s.m_ui8PointSmooth, POINT_SMOOTH);
    gl.point_size(s.m_fPointSize);
    render_switch(gl, s.m_ui8LineStipple, LINE_STIPPLE);
    gl.line_stipple(s.m_i32LSFactor, s.m_ui16LSPattern);
    render_switch(gl, s.m_ui8Normalize, NORMALIZE);
    gl.light_model_ambient(s.m_rAmbient);
    render_switch(gl, s.m_ui8Lighting, LIGHTING);
}

} // namespace zx

class RenderStateGroupC : public FixedParamGroupC {
public:
    RenderStateGroupC(EffectC* parent, int32_t id); // "Render" with its 48 parameters
    explicit RenderStateGroupC(EditableBlockC* liveObject); // undo copy: no parameters

    RenderStateGroupC* create() override;                                  // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    virtual void evaluate(int32_t time);                                   // slot 29
    virtual void clear_buffers();                                          // slot 30
    virtual void apply_state();                                            // slot 31

    const RenderStateC& get_state() const { return m_rState; }

    // The two sequences against another call target (tests).
    template <class GL>
    void clear_buffers_with(GL& gl) { zx::clear_render_buffers(m_rState, gl); }
    template <class GL>
    void apply_state_with(GL& gl) { zx::apply_render_state(m_rState, gl); }

private:
    void create_params();

    RenderStateC m_rState;
};
