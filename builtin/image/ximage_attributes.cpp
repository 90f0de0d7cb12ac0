// "Attributes" group of the R-Odava effect: see ximage_attributes.h.
#include "builtin/image/ximage_attributes.h"

#include "animation/anim_track.h"
#include "animation/param.h"
#include "document/file_handle.h"
#include "document/importable.h"

namespace {

// Builds the effect's list of fill colour, image file, map file and region choice, and keeps the
// choice in step with the map file. A notification for the map file resets the choice to the whole
// picture first and only then looks the file up at the notified time. A missing or unsuitable file
// therefore leaves "whole image" as the one label, while a usable one adds its map names.
constexpr int32_t STYLE_CHOICE = 2;
constexpr int32_t STYLE_FILE = 8;
constexpr int32_t STYLE_COLOR = 16;
constexpr uint32_t SELECTION_DROPPED_FLAGS = PF_ANIMATED | 0x1;

} // namespace

XImageAttributesC* XImageAttributesC::create_attributes(EffectC* parent, int32_t id)
{
    auto* group = new XImageAttributesC(parent, id);
    group->add_param(new ColorParamC(group, "Fill Color", ColorC{1.0f, 1.0f, 1.0f, 1.0f}, XIMAGE_ATTR_FILL_COLOR,
                                     STYLE_COLOR, true));
    group->add_param(new FileParamC(group, "Image Source", FamilyIdentC(FAMILY_IMAGE), CLASSID_NULL,
                                    XIMAGE_ATTR_IMAGE_SOURCE, STYLE_FILE, true));
    group->add_param(new FileParamC(group, "Image Maps", FamilyIdentC(FAMILY_IMAGE_MAP), CLASSID_NULL,
                                    XIMAGE_ATTR_IMAGE_MAPS, STYLE_FILE, true));
    // Default, minimum and maximum are all -1, so nothing else can be chosen until a map file
    // widens the range.
    auto* selection = new IntParamC(group, "Selection", XIMAGE_SELECTION_WHOLE, XIMAGE_ATTR_SELECTION, STYLE_CHOICE,
                                    true, XIMAGE_SELECTION_WHOLE, XIMAGE_SELECTION_WHOLE, 1);
    selection->set_label(XIMAGE_SELECTION_WHOLE, "whole image");
    group->add_param(selection);
    return group;
}

XImageAttributesC* XImageAttributesC::create() { return new XImageAttributesC(); }

EditableBlockC* XImageAttributesC::create_for_undo(EditableBlockC* liveObject)
{
    return new XImageAttributesC(liveObject);
}

void XImageAttributesC::rebuild_selection(int32_t time)
{
    ParamC* p = find_param(XIMAGE_ATTR_SELECTION);
    if (!p || p->get_type() != PT_INTEGER)
        return;
    auto* selection = static_cast<IntParamC*>(p);
    selection->del_flags(SELECTION_DROPPED_FLAGS);
    // Keys go from the last index down, so a removal does not shift the indices still to be
    // visited.
    if (AnimTrackC* track = selection->get_track())
        for (int32_t i = track->get_key_count() - 1; i >= 0; --i)
            track->remove_key(i);
    selection->set_value(0, XIMAGE_SELECTION_WHOLE);
    selection->clear_labels();
    selection->set_label(XIMAGE_SELECTION_WHOLE, "whole image");

    ParamC* q = find_param(XIMAGE_ATTR_IMAGE_MAPS);
    if (!q || q->get_type() != PT_FILE)
        return;
    FileHandleC* handle = nullptr;
    int32_t fileTime = 0;
    static_cast<FileParamC*>(q)->get_file(time, &handle, &fileTime);
    ImportableC* importable = handle ? handle->get_importable() : nullptr;
    if (!importable || importable->get_super_class_id() != FamilyIdentC(FAMILY_IMAGE_MAP))
        return;
    auto* maps = static_cast<ImageMapImportableC*>(importable);
    const int32_t count = maps->get_map_count();
    // Three maps give the range -1 to 2; a file with no maps gives -1 to -1, the same as at
    // creation.
    selection->set_range(XIMAGE_SELECTION_WHOLE, count - 1);
    for (int32_t i = 0; i < count; ++i) {
        const char* name = maps->get_map_name(i);
        selection->set_label(i, name ? name : "");
    }
}

uint32_t XImageAttributesC::update_notify(int32_t paramId, int32_t time)
{
    // The rebuild runs before the base class passes the change on, so whatever reacts to it finds
    // the choice already reset.
    if (paramId == XIMAGE_ATTR_IMAGE_MAPS)
        rebuild_selection(time);
    ParamGroupC::update_notify(paramId, time);
    return paramId == XIMAGE_ATTR_IMAGE_MAPS ? 1u : 0u;
}
