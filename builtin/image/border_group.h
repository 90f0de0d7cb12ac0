// "Border": the R-Odava effect's group 3. A solid quad drawn behind the
// picture, `Size` units further out than the picture on both axes, each
// corner shiftable on its own. The effect calls `evaluate` once a frame and
// reads the cached values while it computes its copies.
//
// "BR Shift" is created with id 5 and "BL Shift" with id 6 (the ids they
// report and notify with), while `get_param` index and stored chunk follow
// the order "BL Shift", "BR Shift": documents were written that way.
// With "Border" off, `evaluate` reads nothing else and the other cached
// values keep what they held.
//
// Owned by its R-Odava effect; single-threaded (the frame loop).
#pragma once

#include <cstdint>

#include "builtin/image/fixed_param_group.h"
#include "foundation/types.h"

// `get_param` indexes.
constexpr int32_t BORDER_INDEX_ENABLED = 0;
constexpr int32_t BORDER_INDEX_COLOR = 1;
constexpr int32_t BORDER_INDEX_SIZE = 2;
constexpr int32_t BORDER_INDEX_UL_SHIFT = 3;
constexpr int32_t BORDER_INDEX_UR_SHIFT = 4;
constexpr int32_t BORDER_INDEX_BL_SHIFT = 5;
constexpr int32_t BORDER_INDEX_BR_SHIFT = 6;
constexpr int32_t BORDER_PARAM_COUNT = 7;

class BorderGroupC : public FixedParamGroupC {
public:
    BorderGroupC(EffectC* parent, int32_t id); // "Border" with its 7 parameters
    explicit BorderGroupC(EditableBlockC* liveObject); // undo copy: no parameters

    BorderGroupC* create() override;                                       // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    virtual void evaluate(int32_t time);                                   // slot 29

    bool is_enabled() const { return m_bEnabled; }
    const ColorC& get_color() const { return m_rColor; }
    int32_t get_size() const { return m_i32Size; }
    // Corner 0 lower-left, 1 lower-right, 2 upper-right, 3 upper-left.
    const Vec2C& get_shift(int32_t corner) const { return m_rShift[corner & 3]; }

private:
    void create_params();

    bool m_bEnabled = false;
    ColorC m_rColor{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_i32Size = 2;
    Vec2C m_rShift[4];
};
