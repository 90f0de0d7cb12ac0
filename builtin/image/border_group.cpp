// "Border" group: see border_group.h.
#include "builtin/image/border_group.h"

#include "animation/param.h"

namespace {

// Each position is a `get_param` index, so 0x8002 belongs to "BL Shift" and 0x8003 to "BR Shift".
// Reordering the entries would attach values in existing documents to other parameters.
constexpr uint32_t BORDER_CHUNKS[BORDER_PARAM_COUNT] = {0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003};
constexpr int32_t BORDER_SAVE_ORDER[BORDER_PARAM_COUNT] = {0, 1, 2, 3, 4, 5, 6};
const FixedGroupLayoutC BORDER_LAYOUT{BORDER_CHUNKS, BORDER_SAVE_ORDER, BORDER_PARAM_COUNT};

constexpr int32_t STYLE_PLAIN = 1;
constexpr int32_t STYLE_CHOICE = 2;
constexpr int32_t STYLE_COLOR = 16;

} // namespace

BorderGroupC::BorderGroupC(EffectC* parent, int32_t id) : FixedParamGroupC(parent, id, "Border", BORDER_LAYOUT)
{
    create_params();
}

// Leaves `create_params` uncalled, so this object has no parameters of its own; `evaluate`
// therefore tests each pointer before using it.
BorderGroupC::BorderGroupC(EditableBlockC* liveObject) : FixedParamGroupC(liveObject, BORDER_LAYOUT) {}

// Goes through the first constructor, so the new group has its full parameter set even though it
// has no parent.
BorderGroupC* BorderGroupC::create() { return new BorderGroupC(nullptr, 0); }

EditableBlockC* BorderGroupC::create_for_undo(EditableBlockC* liveObject) { return new BorderGroupC(liveObject); }

// The class given to each index here must match the `static_cast` for that index in `evaluate`,
// because nothing checks it at run time.
void BorderGroupC::create_params()
{
    auto* enabled = new IntParamC(this, "Border", 0, 0, STYLE_CHOICE, true, 0, 1, 1);
    enabled->set_label(0, "Disabled");
    enabled->set_label(1, "Enabled");
    set_param(BORDER_INDEX_ENABLED, enabled);
    set_param(BORDER_INDEX_COLOR, new ColorParamC(this, "Color", ColorC{0.0f, 0.0f, 0.0f, 1.0f}, 1, STYLE_COLOR, true));
    set_param(BORDER_INDEX_SIZE, new IntParamC(this, "Size", 2, 2, STYLE_PLAIN, true, 0, 10000, 1));
    const Vec2C zero(0.0f, 0.0f);
    set_param(BORDER_INDEX_UL_SHIFT, new Vec2ParamC(this, "UL Shift", zero, 3, STYLE_PLAIN, true, zero, zero, 1.0f));
    set_param(BORDER_INDEX_UR_SHIFT, new Vec2ParamC(this, "UR Shift", zero, 4, STYLE_PLAIN, true, zero, zero, 1.0f));
    set_param(BORDER_INDEX_BL_SHIFT, new Vec2ParamC(this, "BL Shift", zero, 6, STYLE_PLAIN, true, zero, zero, 1.0f));
    set_param(BORDER_INDEX_BR_SHIFT, new Vec2ParamC(this, "BR Shift", zero, 5, STYLE_PLAIN, true, zero, zero, 1.0f));
}

void BorderGroupC::evaluate(int32_t time)
{
    // A missing switch counts as off, the same as a stored 0.
    ParamC* enabled = param_at(BORDER_INDEX_ENABLED);
    m_bEnabled = enabled && static_cast<IntParamC*>(enabled)->value_at(time) != 0;
    if (!m_bEnabled)
        return;
    if (ParamC* p = param_at(BORDER_INDEX_COLOR))
        m_rColor = static_cast<ColorParamC*>(p)->value_at(time);
    if (ParamC* p = param_at(BORDER_INDEX_SIZE))
        m_i32Size = static_cast<IntParamC*>(p)->value_at(time);
    // Same corner order as the picture's: lower-left, lower-right,
    // upper-right, upper-left.
    constexpr int32_t CORNER_INDEX[4] = {BORDER_INDEX_BL_SHIFT, BORDER_INDEX_BR_SHIFT, BORDER_INDEX_UR_SHIFT,
                                         BORDER_INDEX_UL_SHIFT};
    // Turns picture corners into parameter indexes: corner 0 reads index 5 ("BL Shift"), corner 1
    // index 6, corner 2 index 4 and corner 3 index 3. A missing parameter leaves that corner's
    // shift as it was.
    for (int32_t corner = 0; corner < 4; ++corner)
        if (ParamC* p = param_at(CORNER_INDEX[corner]))
            m_rShift[corner] = static_cast<Vec2ParamC*>(p)->value_at(time);
}
