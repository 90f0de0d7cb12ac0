// "Zug Starfield": stars streaming out of the layout's centre toward the
// viewer. Each star's place is a pure function of the time, so every frame is
// reproducible (offline rendering, seeking).
#pragma once

#include "zug_effect_base.h"

class ColorParamC;
class FloatParamC;
class IntParamC;
class Vec2ParamC;

inline const ClassIdentC CLASSID_ZUG_STARFIELD{0x5A554701, 0x53544152};

class ZugStarfieldC : public ZugEffectBaseC {
public:
    ZugStarfieldC();
    explicit ZugStarfieldC(EditableBlockC* liveObject);

    ZugStarfieldC* create() override { return new ZugStarfieldC(); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new ZugStarfieldC(live); }
    ClassIdentC get_class_id() override { return CLASSID_ZUG_STARFIELD; }
    const char* get_class_name() override { return "Zug Starfield"; }
    ParamC* get_default_param(int32_t role) override;
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override;

private:
    IntParamC* m_pCount = nullptr;
    FloatParamC* m_pSpeed = nullptr;
    FloatParamC* m_pSize = nullptr;
    FloatParamC* m_pTrail = nullptr;
    ColorParamC* m_pColor = nullptr;
    Vec2ParamC* m_pCentre = nullptr;
    IntParamC* m_pSeed = nullptr;
};
