// "Zug Flash": fills the whole layout with one animated colour, blended over
// what lies beneath (fades) or added to it (flashes on the beat).
#pragma once

#include "zug_effect_base.h"

class ColorParamC;
class IntParamC;

inline const ClassIdentC CLASSID_ZUG_FLASH{0x5A554701, 0x464C5348};

class ZugFlashC : public ZugEffectBaseC {
public:
    ZugFlashC();
    explicit ZugFlashC(EditableBlockC* liveObject);

    ZugFlashC* create() override { return new ZugFlashC(); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new ZugFlashC(live); }
    ClassIdentC get_class_id() override { return CLASSID_ZUG_FLASH; }
    const char* get_class_name() override { return "Zug Flash"; }
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override;

private:
    ColorParamC* m_pColor = nullptr;
    IntParamC* m_pBlend = nullptr;
};
