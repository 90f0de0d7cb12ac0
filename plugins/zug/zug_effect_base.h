// Common body of the zug effects: the stored form every effect of the
// system follows (chunk 0x1000 with the effect's base part, then one chunk
// per parameter group, 0x2000, 0x3000, ... in group order), the group list,
// and the layout projection the effects draw in. Built into zug.so against
// the engine's public headers only.
#pragma once

#include <vector>

#include "document/effect.h"
#include "document/param_list_group.h"

class GraphicsDeviceBaseC;
class ViewportBaseC;

class ZugEffectBaseC : public EffectC {
public:
    ZugEffectBaseC() = default;
    explicit ZugEffectBaseC(EditableBlockC* liveObject) : EffectC(liveObject) {}
    ~ZugEffectBaseC() override;

    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_param_group_count() override { return static_cast<int32_t>(m_rGroups.size()); }
    ParamGroupC* get_param_group(int32_t index) override;
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    bool hit_test(const Vec2C& point) override;
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    Box2C get_bbox() override { return m_rBBox; }
    Affine2C* get_transform() override { return &m_rTM; }

protected:
    ParamListGroupC* add_group(const char* name);
    // The viewport with an orthographic projection of the whole layout
    // (y up); null without a graphics device. Sets the effect's box.
    ViewportBaseC* project_layout(DeviceSetC* devices, Box2C* layout);

    std::vector<ParamListGroupC*> m_rGroups;
    Box2C m_rBBox;
    Affine2C m_rTM = Affine2C::identity();
};
