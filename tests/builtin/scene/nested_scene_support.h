// Nested scenes for the Scene to Image tests: "Scene" importables in file
// handles, each scene holding one always-visible layer of effects whose
// `render` calls a function of the test. The fixture owns what it builds and
// gives it back in reverse order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builtin/scene/scene_import.h"
#include "document/active_span.h"
#include "document/effect.h"
#include "document/file_handle.h"
#include "document/layer.h"
#include "document/scene.h"

namespace importtest {

using RenderF = std::function<void(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)>;

// An effect that hands every render to a function.
class CallbackEffectC : public EffectC {
public:
    explicit CallbackEffectC(RenderF render = nullptr) : m_rRender(std::move(render)) {}
    explicit CallbackEffectC(EditableBlockC* live) : EffectC(live) {}

    CallbackEffectC* create() override { return new CallbackEffectC(m_rRender); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new CallbackEffectC(live); }
    int32_t get_param_group_count() override { return 0; }
    ParamGroupC* get_param_group(int32_t) override { return nullptr; }
    ClassIdentC get_class_id() override { return ClassIdentC(0x7E57, 1); }
    const char* get_class_name() override { return "Callback Effect"; }
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    bool hit_test(const Vec2C&) override { return false; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override
    {
        if (m_rRender)
            m_rRender(time, devices, frameTime);
    }
    Box2C get_bbox() override { return {}; }
    Affine2C* get_transform() override { return &m_rTM; }

private:
    RenderF m_rRender;
    Affine2C m_rTM;
};

class NestedScenesC {
public:
    NestedScenesC() = default;
    NestedScenesC(const NestedScenesC&) = delete;
    NestedScenesC& operator=(const NestedScenesC&) = delete;
    ~NestedScenesC()
    {
        for (size_t i = m_rHandles.size(); i-- > 0;) {
            if (m_rOwned[i])
                m_rOwned[i]->release();
            m_rHandles[i]->release();
        }
    }

    // A handle to a new "Scene" importable of that layout size; its layer and
    // effects are visible from `effectStart` on. Effects are given from
    // index 0 (drawn last) on.
    FileHandleC* scene(int32_t width, int32_t height, std::vector<RenderF> effects = {}, int32_t effectStart = 0)
    {
        auto* import = new SceneImportC();
        SceneC* s = import->get_scene();
        s->set_size(width, height);
        auto* layer = new LayerC();
        layer->get_active_span()->add_key(0);
        layer->get_active_span()->add_key(1 << 30);
        // add_effect inserts at index 0: add the last one first.
        for (size_t i = effects.size(); i-- > 0;) {
            auto* effect = new CallbackEffectC(effects[i]);
            effect->get_active_span()->set_start(effectStart);
            effect->get_active_span()->add_key(effectStart);
            effect->get_active_span()->add_key(effectStart + (1 << 29));
            layer->add_effect(effect);
        }
        s->add_layer(layer);
        return handle_for(import);
    }

    // A handle to any importable (given over to the fixture), or to none.
    FileHandleC* handle_for(ImportableC* importable)
    {
        auto* handle = new FileHandleC();
        handle->set_importable(importable);
        m_rHandles.push_back(handle);
        m_rOwned.push_back(importable);
        return handle;
    }

    static SceneC* scene_of(FileHandleC* handle)
    {
        return static_cast<SceneImportC*>(handle->get_importable())->get_scene();
    }

private:
    std::vector<FileHandleC*> m_rHandles;
    std::vector<ImportableC*> m_rOwned;
};

} // namespace importtest
