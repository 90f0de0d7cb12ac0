// "Attributes": the R-Odava effect's group 1, a parameter list ("Fill
// Color", "Image Source", "Image Maps", "Selection") whose `update_notify`
// rebuilds "Selection" whenever "Image Maps" changes: the choice is then
// -1 "whole image" plus one entry per map of the new image-map importable,
// and any animation of "Selection" is dropped. Other notifications pass
// straight on to the effect.
//
// Owned by its R-Odava effect, which creates the group with
// `create_attributes`; single-threaded.
#pragma once

#include <cstdint>

#include "document/param_list_group.h"

constexpr int32_t XIMAGE_ATTR_FILL_COLOR = 0;
constexpr int32_t XIMAGE_ATTR_IMAGE_SOURCE = 1;
constexpr int32_t XIMAGE_ATTR_IMAGE_MAPS = 2;
constexpr int32_t XIMAGE_ATTR_SELECTION = 3;

// "Selection" of the whole picture.
constexpr int32_t XIMAGE_SELECTION_WHOLE = -1;

class XImageAttributesC : public ParamListGroupC {
public:
    XImageAttributesC() = default;
    explicit XImageAttributesC(EditableBlockC* liveObject) : ParamListGroupC(liveObject) {}
    XImageAttributesC(EffectC* parent, int32_t id) : ParamListGroupC(parent, "Attributes", id) {}

    // "Attributes" with its four parameters.
    static XImageAttributesC* create_attributes(EffectC* parent, int32_t id);

    XImageAttributesC* create() override;                                  // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    // Rebuilds "Selection" for "Image Maps" (and answers 1 for it, 0 for the
    // others) after passing the notification on to the effect.
    uint32_t update_notify(int32_t paramId, int32_t time) override;        // slot 20

private:
    void rebuild_selection(int32_t time);
};
