// "Blur": the R-Odava effect's group 4. Turns one drawn picture into a
// trail of copies that differ in time, rotation, offset and scale, each
// copy more transparent than the one before. The group draws nothing: the
// effect calls `evaluate` once a frame, seeds the group's generator with the
// frame's local time (`seed_random`), asks `get_frame_count` and then
// `get_frame` for each copy index, from the highest down to 0.
//
// A copy index is split into six digits, one per sub-group (Time the most
// significant, Scale Y the least), in signed 16-bit arithmetic as stored
// documents expect. Edge rules:
// - "Enabled" off: one copy, identity, colour and time untouched.
// - A sub-group that is off counts as one frame whatever "  Frames" says; a
//   sub-group that is on with "  Frames" 0 makes the count 0 (no copy), and
//   a negative product of the counts gives 0 as well.
// - A step type or alpha step type outside 0..4 (only possible from a
//   document) changes nothing: the time stays, the value is the start value,
//   the alpha is not changed.
// - `get_frame` answers false (skip the copy) when its alpha comes out 0 or
//   below, and when a frame count it divides by is 0.
// Random values are drawn in the order the sub-groups need them, value
// before alpha, copy after copy.
//
// Owned by its R-Odava effect; single-threaded (the frame loop).
#pragma once

#include <cstdint>

#include "builtin/image/blur_random.h"
#include "builtin/image/fixed_param_group.h"
#include "foundation/types.h"

// Parameter ids ("  Frames" and the like repeat under every sub-group).
constexpr int32_t BLUR_PARAM_ENABLED = 0;
constexpr int32_t BLUR_PARAM_TIME = 1;
constexpr int32_t BLUR_PARAM_ROTATION = 7;
constexpr int32_t BLUR_PARAM_MOVE_X = 14;
constexpr int32_t BLUR_PARAM_MOVE_Y = 21;
constexpr int32_t BLUR_PARAM_SCALE_X = 28;
constexpr int32_t BLUR_PARAM_SCALE_Y = 35;
constexpr int32_t BLUR_PARAM_COUNT = 42;
// Offsets from a sub-group's switch. Time has its integer step where the
// others have their start value, and no end value.
constexpr int32_t BLUR_SUB_FRAMES = 1;
constexpr int32_t BLUR_SUB_TIME_STEP = 2;
constexpr int32_t BLUR_SUB_TIME_STEP_TYPE = 3;
constexpr int32_t BLUR_SUB_TIME_ALPHA_STEP = 4;
constexpr int32_t BLUR_SUB_TIME_ALPHA_TYPE = 5;
constexpr int32_t BLUR_SUB_START = 2;
constexpr int32_t BLUR_SUB_END = 3;
constexpr int32_t BLUR_SUB_STEP_TYPE = 4;
constexpr int32_t BLUR_SUB_ALPHA_STEP = 5;
constexpr int32_t BLUR_SUB_ALPHA_TYPE = 6;

// Values of the step types and alpha step types.
constexpr int32_t BLUR_STEP_RANDOM = 0;
constexpr int32_t BLUR_STEP_LINEAR = 1;
constexpr int32_t BLUR_STEP_QUADRATIC = 2;
constexpr int32_t BLUR_STEP_KUBIC = 3;
constexpr int32_t BLUR_STEP_EXPONENTIAL = 4;

class BlurGroupC : public FixedParamGroupC {
public:
    BlurGroupC(EffectC* parent, int32_t id); // "Blur" with its 42 parameters
    explicit BlurGroupC(EditableBlockC* liveObject); // undo copy: no parameters

    BlurGroupC* create() override;                                         // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    virtual void evaluate(int32_t time);                                   // slot 29
    virtual int32_t get_frame_count();                                     // slot 30
    // Sets *transform (not multiplied), replaces colour->a and moves *time.
    virtual bool get_frame(int32_t index, Affine2C* transform, ColorC* colour, int32_t* time); // slot 31

    // Seeds the generator the RANDOM step types draw from.
    void seed_random(uint32_t seed) { m_rRandom.seed(seed); }

private:
    // One sub-group as evaluated. Time keeps its step in m_i16TimeStep and
    // uses neither start nor end.
    struct SubGroupC {
        bool m_bOn = false;
        int16_t m_i16Frames = 1;
        int32_t m_i32StepType = 0;
        float m_fAlphaStep = 0.0f;
        int32_t m_i32AlphaStepType = 0;
        float m_fStart = 0.0f;
        float m_fEnd = 0.0f;
    };
    enum SubGroupE { SUB_TIME, SUB_ROTATION, SUB_MOVE_X, SUB_MOVE_Y, SUB_SCALE_X, SUB_SCALE_Y, SUB_COUNT };

    void create_params();
    int32_t int_value(int32_t id, int32_t time) const;
    float float_value(int32_t id, int32_t time) const;
    float random_unit();
    // The sub-group's value for digit d, by its step type.
    float step_value(const SubGroupC& sub, int32_t d);
    // alpha reduced (or, for Time, set from 1) by the alpha step type.
    float step_alpha(const SubGroupC& sub, int32_t d, float alpha);

    bool m_bEnabled = false;
    SubGroupC m_rSub[SUB_COUNT];
    int16_t m_i16TimeStep = 160;
    BlurRandomC m_rRandom;
};
