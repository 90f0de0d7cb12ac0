// "Blur" group: see blur_group.h.
#include "builtin/image/blur_group.h"

#include <cmath>
#include <cstddef>

#include "animation/anim_track.h"
#include "animation/param.h"

namespace {

// Chooses which set of value names create_params attaches to an integer parameter; NONE leaves the
// plain number.
enum class LabelsE { NONE, FALSE_TRUE, DISABLED_ENABLED, STEP_TYPES };
enum class KindE { INTEGER, FLOAT };

// One row of the parameter table. Default, range and increment are floats for both kinds, and
// create_params casts them to int32_t for INTEGER rows, so those rows need whole numbers.
struct BlurParamDefC {
    const char* m_pName;
    KindE m_eKind;
    int32_t m_i32Style;
    float m_fDefault;
    float m_fMin;
    float m_fMax;
    float m_fIncrement;
    LabelsE m_eLabels;
};

// Short names that keep each table row on one line.
constexpr KindE I = KindE::INTEGER;
constexpr KindE F = KindE::FLOAT;
constexpr LabelsE NO = LabelsE::NONE;
constexpr LabelsE SW = LabelsE::DISABLED_ENABLED;
constexpr LabelsE ST = LabelsE::STEP_TYPES;

// Indexed by parameter id. A range of 0..0 means no clamping.
constexpr BlurParamDefC BLUR_PARAMS[BLUR_PARAM_COUNT] = {
    {"Enabled", I, 2, 0, 0, 1, 1, LabelsE::FALSE_TRUE},
    {"Time", I, 2, 0, 0, 1, 1, SW},
    {"  Frames", I, 1, 2, 0, 0, 1, NO},
    {"  Step", I, 1, 160, 0, 0, 1, NO},
    {"  Step Type", I, 2, 0, 0, 4, 1, ST},
    {"  Alpha Step", F, 1, 0.1f, 0, 1, 0.01f, NO},
    {"  AlphaStep Type", I, 2, 0, 0, 2, 1, ST}, // stops at QUADRATIC in stored documents
    {"Rotation", I, 2, 0, 0, 1, 1, SW},
    {"  Frames", I, 1, 2, 0, 0, 1, NO},
    {"  Start Angle", F, 65, -30, 0, 0, 5, NO},
    {"  End Angle", F, 65, 30, 0, 0, 5, NO},
    {"  Step Type", I, 2, 0, 0, 4, 1, ST},
    {"  Alpha Step", F, 1, 0.1f, 0, 1, 0.01f, NO},
    {"  AlphaStep Type", I, 2, 0, 0, 4, 1, ST},
    {"Move X", I, 2, 0, 0, 1, 1, SW},
    {"  Frames", I, 1, 2, 0, 0, 1, NO},
    {"  Start Range", F, 1, -50, 0, 0, 5, NO},
    {"  End Range", F, 1, 50, 0, 0, 5, NO},
    {"  Step Type", I, 2, 0, 0, 4, 1, ST},
    {"  Alpha Step", F, 1, 0.1f, 0, 1, 0.01f, NO},
    {"  AlphaStep Type", I, 2, 0, 0, 4, 1, ST},
    {"Move Y", I, 2, 0, 0, 1, 1, SW},
    {"  Frames", I, 1, 2, 0, 0, 1, NO},
    {"  Start Range", F, 1, -50, 0, 0, 5, NO},
    {"  End Range", F, 1, 50, 0, 0, 5, NO},
    {"  Step Type", I, 2, 0, 0, 4, 1, ST},
    {"  Alpha Step", F, 1, 0.1f, 0, 1, 0.01f, NO},
    {"  AlphaStep Type", I, 2, 0, 0, 4, 1, ST},
    {"Scale X", I, 2, 0, 0, 1, 1, SW},
    {"  Frames", I, 1, 2, 0, 0, 1, NO},
    {"  Start Scale", F, 33, 1, 0, 0, 0.01f, NO},
    {"  End Scale", F, 33, 1.2f, 0, 0, 0.01f, NO},
    {"  Step Type", I, 2, 0, 0, 4, 1, ST},
    {"  Alpha Step", F, 1, 0.1f, 0, 1, 0.01f, NO},
    {"  AlphaStep Type", I, 2, 0, 0, 4, 1, ST},
    {"Scale Y", I, 2, 0, 0, 1, 1, SW},
    {"  Frames", I, 1, 2, 0, 0, 1, NO},
    {"  Start Scale", F, 33, 1, 0, 0, 5, NO}, // 5, unlike "Scale X", in stored documents
    {"  End Scale", F, 33, 1.2f, 0, 0, 5, NO},
    {"  Step Type", I, 2, 0, 0, 4, 1, ST},
    {"  Alpha Step", F, 1, 0.1f, 0, 1, 0.01f, NO},
    {"  AlphaStep Type", I, 2, 0, 0, 4, 1, ST},
};

constexpr uint32_t BLUR_CHUNK_PARAM = 0x2000; // + id

// Fills both tables at compile time. Parameter i gets chunk id 0x2000 + i and place i in the
// order, so parameter 3 is stored under 0x2003. Moving a table row therefore changes the chunk id
// under which that parameter is stored.
constexpr auto make_chunk_ids()
{
    struct {
        uint32_t m_rIds[BLUR_PARAM_COUNT];
        int32_t m_rOrder[BLUR_PARAM_COUNT];
    } t{};
    for (int32_t i = 0; i < BLUR_PARAM_COUNT; ++i) {
        t.m_rIds[i] = BLUR_CHUNK_PARAM + static_cast<uint32_t>(i);
        t.m_rOrder[i] = i;
    }
    return t;
}

constexpr auto BLUR_TABLES = make_chunk_ids();
const FixedGroupLayoutC BLUR_LAYOUT{BLUR_TABLES.m_rIds, BLUR_TABLES.m_rOrder, BLUR_PARAM_COUNT};

// Entry s is the on/off parameter of m_rSub[s]; evaluate adds the BLUR_SUB_ offsets to it. The
// order must match the SUB_ constants, or one sub-group would be filled from another's parameters.
constexpr int32_t SUB_BASE_IDS[] = {BLUR_PARAM_TIME,    BLUR_PARAM_ROTATION, BLUR_PARAM_MOVE_X,
                                    BLUR_PARAM_MOVE_Y,  BLUR_PARAM_SCALE_X,  BLUR_PARAM_SCALE_Y};

// The float nearest to 1 / 32767: turns a random value into 0..1.
constexpr float RANDOM_SCALE = 3.0518509e-05f;
// Degrees to radians the way stored documents were drawn: 1/180 as a float, then pi.
constexpr float DEGREE_FACTOR = 0.0055555557f;
constexpr float PI = 3.1415926536f;

// Keeps the low 16 bits as a signed value, so 32768 becomes -32768.
int32_t to_s16(int32_t v) { return static_cast<int16_t>(v); }

// Integer time arithmetic wraps like the 32-bit registers documents were
// timed with, instead of overflowing.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Multiplies as unsigned because signed overflow is undefined in C++. The product wraps instead:
// 65536 times 65536 gives 0.
int32_t mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// 2 to the power d, so d = 0 gives 1, not 0. That is why the EXPONENTIAL steps already move the
// first copy.
float pow2(int32_t d) { return std::ldexp(1.0f, d); }

// Any n other than 2 gives the cube. The product is rounded to float only once, at the end.
float power(int32_t d, int32_t n) // d^n for n = 2, 3, exact in 64 bits for 16-bit d
{
    const int64_t v = n == 2 ? int64_t(d) * d : int64_t(d) * d * d;
    return static_cast<float>(v);
}

} // namespace

BlurGroupC::BlurGroupC(EffectC* parent, int32_t id) : FixedParamGroupC(parent, id, "Blur", BLUR_LAYOUT)
{
    create_params();
}

// Unlike the constructor above, this one does not call create_params.
BlurGroupC::BlurGroupC(EditableBlockC* liveObject) : FixedParamGroupC(liveObject, BLUR_LAYOUT) {}

BlurGroupC* BlurGroupC::create() { return new BlurGroupC(nullptr, 0); }

EditableBlockC* BlurGroupC::create_for_undo(EditableBlockC* liveObject) { return new BlurGroupC(liveObject); }

// Builds one parameter per table row, with the row index as its id. The kind in the row fixes the
// class created here, and int_value and float_value cast on the strength of it.
void BlurGroupC::create_params()
{
    for (int32_t id = 0; id < BLUR_PARAM_COUNT; ++id) {
        const BlurParamDefC& d = BLUR_PARAMS[id];
        if (d.m_eKind == KindE::FLOAT) {
            set_param(id, new FloatParamC(this, d.m_pName, d.m_fDefault, id, d.m_i32Style, true, d.m_fMin, d.m_fMax,
                                          d.m_fIncrement));
            continue;
        }
        auto* p = new IntParamC(this, d.m_pName, static_cast<int32_t>(d.m_fDefault), id, d.m_i32Style, true,
                                static_cast<int32_t>(d.m_fMin), static_cast<int32_t>(d.m_fMax),
                                static_cast<int32_t>(d.m_fIncrement));
        switch (d.m_eLabels) {
        case LabelsE::FALSE_TRUE:
            p->set_label(0, "False");
            p->set_label(1, "True");
            break;
        case LabelsE::DISABLED_ENABLED:
            p->set_label(0, "Disabled");
            p->set_label(1, "Enabled");
            break;
        // Names all five types even where the row's range is shorter, as for Time's "AlphaStep
        // Type" with its range of 0..2.
        case LabelsE::STEP_TYPES:
            p->set_label(BLUR_STEP_RANDOM, "RANDOM");
            p->set_label(BLUR_STEP_LINEAR, "LINEAR");
            p->set_label(BLUR_STEP_QUADRATIC, "QUADRATIC");
            p->set_label(BLUR_STEP_KUBIC, "KUBIC");
            p->set_label(BLUR_STEP_EXPONENTIAL, "EXPONENTIAL");
            break;
        case LabelsE::NONE:
            break;
        }
        set_param(id, p);
    }
}

// The id must belong to an INTEGER row, since the cast is unchecked. An empty slot reads as 0,
// which evaluate takes as switched off.
int32_t BlurGroupC::int_value(int32_t id, int32_t time) const
{
    ParamC* p = param_at(id);
    return p ? static_cast<IntParamC*>(p)->value_at(time) : 0;
}

// Counterpart of int_value for FLOAT rows, with the same unchecked cast and 0 for an empty slot.
float BlurGroupC::float_value(int32_t id, int32_t time) const
{
    ParamC* p = param_at(id);
    return p ? static_cast<FloatParamC*>(p)->value_at(time) : 0.0f;
}

// Copies the parameters at this time into m_bEnabled, m_i16TimeStep and m_rSub. get_frame_count
// and get_frame read only these copies, so call this first whenever the time or a parameter
// changes.
void BlurGroupC::evaluate(int32_t time)
{
    m_bEnabled = int_value(BLUR_PARAM_ENABLED, time) != 0;
    for (int32_t s = 0; s < SUB_COUNT; ++s) {
        const int32_t base = SUB_BASE_IDS[s];
        SubGroupC& sub = m_rSub[s];
        sub.m_bOn = int_value(base, time) != 0;
        const int32_t frames = int_value(base + BLUR_SUB_FRAMES, time);
        // A sub-group that is off counts as one copy, which leaves the product in get_frame_count
        // unchanged and its digit in get_frame at 0.
        sub.m_i16Frames = sub.m_bOn ? static_cast<int16_t>(frames) : int16_t(1);
        // Time has a single step in ticks instead of a start and an end, so its parameters sit at
        // different offsets from the base.
        if (s == SUB_TIME) {
            m_i16TimeStep = static_cast<int16_t>(int_value(base + BLUR_SUB_TIME_STEP, time));
            sub.m_i32StepType = int_value(base + BLUR_SUB_TIME_STEP_TYPE, time);
            sub.m_fAlphaStep = float_value(base + BLUR_SUB_TIME_ALPHA_STEP, time);
            sub.m_i32AlphaStepType = int_value(base + BLUR_SUB_TIME_ALPHA_TYPE, time);
        } else {
            sub.m_fStart = float_value(base + BLUR_SUB_START, time);
            sub.m_fEnd = float_value(base + BLUR_SUB_END, time);
            sub.m_i32StepType = int_value(base + BLUR_SUB_STEP_TYPE, time);
            sub.m_fAlphaStep = float_value(base + BLUR_SUB_ALPHA_STEP, time);
            sub.m_i32AlphaStepType = int_value(base + BLUR_SUB_ALPHA_TYPE, time);
        }
    }
}

// Multiplies the counts of the six sub-groups, as each copy of one is combined with each copy of
// the others. Time and Move X with 3 frames each and the rest off give 9. A disabled group still
// gives 1, the plain picture.
int32_t BlurGroupC::get_frame_count()
{
    if (!m_bEnabled)
        return 1;
    int32_t n = 1;
    for (const SubGroupC& sub : m_rSub)
        n = mul32(n, sub.m_i16Frames);
    // The product may be negative, from a negative count or from wrapping; callers then get 0
    // copies.
    return n < 0 ? 0 : n;
}

// Takes the next value from m_rRandom, so with RANDOM steps two calls of get_frame for the same
// index can differ.
float BlurGroupC::random_unit() { return static_cast<float>(m_rRandom.next()) * RANDOM_SCALE; }

// Value of copy d out of n between start and end. With -50 to 50 and n = 2, LINEAR gives -50 and
// 0: the range is divided by n, not n - 1, so the last copy stops short of the end. For d = 1
// QUADRATIC gives -25. EXPONENTIAL starts at -25 for d = 0. n must not be 0, which get_frame
// checks beforehand.
float BlurGroupC::step_value(const SubGroupC& sub, int32_t d)
{
    const float s = sub.m_fStart;
    const float range = sub.m_fEnd - sub.m_fStart;
    const int32_t n = sub.m_i16Frames;
    switch (sub.m_i32StepType) {
    case BLUR_STEP_RANDOM:
        return s + random_unit() * range;
    case BLUR_STEP_LINEAR:
        return range / static_cast<float>(n) * static_cast<float>(d) + s;
    case BLUR_STEP_QUADRATIC:
        return power(d, 2) * (range / power(n, 2)) + s;
    case BLUR_STEP_KUBIC:
        return power(d, 3) * (range / power(n, 3)) + s;
    case BLUR_STEP_EXPONENTIAL:
        return s + pow2(d) * (range / pow2(n));
    default:
        return s;
    }
}

// Lowers the alpha passed in, so the sub-groups' losses add up. With a step of 0.1 and d = 2,
// LINEAR takes off 0.2, QUADRATIC 0.4 and KUBIC 0.8. The result is not clamped and may fall below
// 0.
float BlurGroupC::step_alpha(const SubGroupC& sub, int32_t d, float alpha)
{
    const float a = sub.m_fAlphaStep;
    switch (sub.m_i32AlphaStepType) {
    case BLUR_STEP_RANDOM:
        return alpha - random_unit() * a;
    case BLUR_STEP_LINEAR:
        return alpha - static_cast<float>(d) * a;
    case BLUR_STEP_QUADRATIC:
        return alpha - power(d, 2) * a;
    case BLUR_STEP_KUBIC:
        return alpha - power(d, 3) * a;
    case BLUR_STEP_EXPONENTIAL:
        return alpha - pow2(d) * a;
    default:
        return alpha;
    }
}

// Computes one copy: its transform, its alpha and its shifted time. Returns false if the copy is
// not to be drawn. *time is both input and output, so the caller must pass the unshifted time for
// each copy. When the group is disabled, colour and time stay as they were.
bool BlurGroupC::get_frame(int32_t index, Affine2C* transform, ColorC* colour, int32_t* time)
{
    transform->set_identity();
    if (!m_bEnabled)
        return true;

    const int32_t nr = m_rSub[SUB_ROTATION].m_i16Frames;
    const int32_t nmx = m_rSub[SUB_MOVE_X].m_i16Frames;
    const int32_t nmy = m_rSub[SUB_MOVE_Y].m_i16Frames;
    const int32_t nsx = m_rSub[SUB_SCALE_X].m_i16Frames;
    const int32_t nsy = m_rSub[SUB_SCALE_Y].m_i16Frames;
    // p1 to p4 are the numbers of copies made by the sub-groups after Time, Rotation, Move X and
    // Move Y respectively: the place values for splitting the index.
    const int32_t p4 = mul32(nsy, nsx);
    const int32_t p3 = mul32(p4, nmy);
    const int32_t p2 = mul32(p3, nmx);
    const int32_t p1 = mul32(p2, nr);
    // A zero count means no copies at all; there is nothing to split.
    if (p1 == 0 || p2 == 0 || p3 == 0 || p4 == 0 || nsy == 0)
        return false;

    // Each quotient times its divisor is at most the 16-bit dividend, so
    // none of these products overflows.
    int32_t k = to_s16(index);
    // Splits the index like a number with mixed bases, Time changing slowest and Scale Y fastest.
    // With 3 Time and 3 Move X copies, p1 = p2 = 3 and p3 = p4 = 1; index 7 gives dt = 2,
    // remainder 1, dr = 0, dmx = 1 and 0 for the rest.
    const int32_t dt = k / p1;
    k = to_s16(k - dt * p1);
    const int32_t dr = k / p2;
    k = to_s16(k - dr * p2);
    const int32_t dmx = k / p3;
    k = to_s16(k - dmx * p3);
    const int32_t dmy = k / p4;
    k = to_s16(k - dmy * p4);
    const int32_t dsx = k / nsy;
    const int32_t dsy = to_s16(k - dsx * nsy);

    float alpha = 1.0f;

    const SubGroupC& t = m_rSub[SUB_TIME];
    if (t.m_bOn) {
        // Held in 64 bits because a 16-bit step times the cube of a 16-bit digit needs up to 60
        // bits; wrap32 then cuts the result. With a step of 160 and dt = 2, LINEAR goes back 320
        // ticks, QUADRATIC 640 and KUBIC 1280.
        const int64_t s = m_i16TimeStep;
        const int64_t d = dt;
        switch (t.m_i32StepType) {
        case BLUR_STEP_RANDOM:
            // Integer division toward zero: back by 0 to S ticks.
            *time = wrap32(*time + (int64_t(m_rRandom.next()) * s) / -32767);
            break;
        case BLUR_STEP_LINEAR:
            *time = wrap32(*time - s * d);
            break;
        case BLUR_STEP_QUADRATIC:
            *time = wrap32(*time - s * d * d);
            break;
        case BLUR_STEP_KUBIC:
            *time = wrap32(*time - s * d * d * d);
            break;
        case BLUR_STEP_EXPONENTIAL:
            *time = wrap32(*time - int64_t(truncate_to_int(pow2(dt) * static_cast<float>(s))));
            break;
        default:
            break;
        }
        alpha = step_alpha(t, dt, 1.0f);
    }

    const SubGroupC& r = m_rSub[SUB_ROTATION];
    if (r.m_bOn) {
        // The value is computed before the alpha here and in the blocks below. With RANDOM types
        // both draw from the same generator, so swapping them would change the result.
        const float v = step_value(r, dr);
        alpha = step_alpha(r, dr, alpha);
        // Sets the rotation on the identity from above, before the move and scale are multiplied
        // in. 30 degrees becomes about 0.5236 radians.
        transform->set_rot(v * DEGREE_FACTOR * PI);
    }

    // An axis that is off keeps 0, so both moves go into a single translation.
    float dx = 0.0f;
    float dy = 0.0f;
    const SubGroupC& mx = m_rSub[SUB_MOVE_X];
    const SubGroupC& my = m_rSub[SUB_MOVE_Y];
    if (mx.m_bOn) {
        dx = step_value(mx, dmx);
        alpha = step_alpha(mx, dmx, alpha);
    }
    if (my.m_bOn) {
        dy = step_value(my, dmy);
        alpha = step_alpha(my, dmy, alpha);
    }
    // Rotation, translation and scale are multiplied in this order, each on the right. Matrix
    // products do not commute, so another order would place the copies differently.
    if (mx.m_bOn || my.m_bOn)
        *transform = *transform * Affine2C::trans(Vec2C(dx, dy));

    // An axis that is off keeps the factor 1, which leaves its size unchanged.
    float sx = 1.0f;
    float sy = 1.0f;
    const SubGroupC& scx = m_rSub[SUB_SCALE_X];
    const SubGroupC& scy = m_rSub[SUB_SCALE_Y];
    if (scx.m_bOn) {
        sx = step_value(scx, dsx);
        alpha = step_alpha(scx, dsx, alpha);
    }
    if (scy.m_bOn) {
        sy = step_value(scy, dsy);
        alpha = step_alpha(scy, dsy, alpha);
    }
    if (scx.m_bOn || scy.m_bOn)
        *transform = *transform * Affine2C::scale(Vec2C(sx, sy));

    // Only alpha is written; red, green and blue stay as the caller set them. A copy at or below 0
    // is reported as not to be drawn, though its transform and time have been changed by then.
    colour->a = alpha;
    return alpha > 0.0f;
}
