// One frame of 200 "R-Odava" effects, each with an animated position, a
// border and a trail of 3 x 3 "Blur" copies (Time and Move X, LINEAR), as a
// busy demo scene has them. Measured against the 16.7 ms of a frame at 60
// frames per second, and against the same 200 effects without trails (one
// copy each), which shows what a copy costs:
// - NoDevice: `render` with a device set that lacks the OpenGL device. Every
//   group is evaluated and every copy computed into the effect's list, but
//   no OpenGL call is made: the effect's own CPU time, outside the driver.
// - Headless: the same frame drawn on the OpenGL device's headless surface
//   (Mesa llvmpipe), with glFinish, so it includes the driver's immediate
//   mode and software rasterisation of 640 x 480 pixels.
// The pictures are stand-ins of 256 x 256 with a 2 x 2 texture.
#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/param.h"
#include "builtin/image/blur_group.h"
#include "builtin/image/border_group.h"
#include "builtin/image/render_state_group.h"
#include "builtin/image/ximage_effect.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/image_importable.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_viewport.h"

namespace {

constexpr int32_t EFFECTS = 200;

class BenchImageC : public ImageImportableC {
public:
    ~BenchImageC() override
    {
        if (m_uTexture)
            glDeleteTextures(1, &m_uTexture);
    }
    BenchImageC* create() override { return new BenchImageC(); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return create(); }
    void copy(EditableBlockC*) override {}
    void restore(EditableBlockC*) override {}
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    const char* get_file_name() override { return "bench.jpg"; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    ClassIdentC get_class_id() override { return ClassIdentC(0xBE, 1); }
    const char* get_class_name() override { return "Bench Picture"; }
    const char* get_info() override { return ""; }
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return CLASSID_XIMAGE_EFFECT; }
    float get_width() override { return 256.0f; }
    float get_height() override { return 256.0f; }
    int32_t get_data_width() override { return 2; }
    int32_t get_data_height() override { return 2; }
    int32_t get_data_pitch() override { return 2; }
    int32_t get_data_bpp() override { return 32; }
    void* get_data() override { return nullptr; }
    void bind_texture(DeviceBaseC*, uint32_t) override
    {
        if (!m_uTexture) {
            const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
            glGenTextures(1, &m_uTexture);
            glBindTexture(GL_TEXTURE_2D, m_uTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
    }

private:
    GLuint m_uTexture = 0;
};

struct SceneC {
    BenchImageC m_rImage;
    FileHandleC m_rHandle;
    std::vector<std::unique_ptr<XImageEffectC>> m_rEffects;

    explicit SceneC(bool trails)
    {
        m_rHandle.set_importable(&m_rImage);
        for (int32_t i = 0; i < EFFECTS; ++i) {
            auto effect = std::make_unique<XImageEffectC>();
            effect->set_default_file(0, &m_rHandle);
            auto* position = static_cast<Vec2ParamC*>(effect->get_param_group(XIMAGE_GROUP_TRANSFORM)->get_param(0));
            position->add_flags(PF_ANIMATED);
            for (int32_t k = 0; k < 4; ++k)
                position->set_value(k * 4000, Vec2C(float((i * 37 + k * 150) % 640), float((i * 53 + k * 90) % 480)));
            static_cast<FloatParamC*>(effect->get_param_group(XIMAGE_GROUP_TRANSFORM)->get_param(2))
                ->set_value(0, float(i));
            ParamGroupC* render = effect->get_param_group(XIMAGE_GROUP_RENDER);
            static_cast<IntParamC*>(render->get_param(RS_CULL_FACE))->set_value(0, 0);
            static_cast<IntParamC*>(render->get_param(RS_CLEAR_DEPTH))->set_value(0, 0);
            ParamGroupC* border = effect->get_param_group(XIMAGE_GROUP_BORDER);
            static_cast<IntParamC*>(border->get_param(BORDER_INDEX_ENABLED))->set_value(0, 1);
            if (trails) {
                ParamGroupC* blur = effect->get_param_group(XIMAGE_GROUP_BLUR);
                auto set = [&](int32_t id, int32_t v) {
                    static_cast<IntParamC*>(blur->get_param(id))->set_value(0, v);
                };
                set(BLUR_PARAM_ENABLED, 1);
                set(BLUR_PARAM_TIME, 1);
                set(BLUR_PARAM_TIME + BLUR_SUB_FRAMES, 3);
                set(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP_TYPE, BLUR_STEP_LINEAR);
                set(BLUR_PARAM_TIME + BLUR_SUB_TIME_ALPHA_TYPE, BLUR_STEP_LINEAR);
                set(BLUR_PARAM_MOVE_X, 1);
                set(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, 3);
                set(BLUR_PARAM_MOVE_X + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
                set(BLUR_PARAM_MOVE_X + BLUR_SUB_ALPHA_TYPE, BLUR_STEP_LINEAR);
            }
            m_rEffects.push_back(std::move(effect));
        }
    }

    void render(int32_t time, DeviceSetC* devices)
    {
        for (auto& e : m_rEffects)
            e->render(time, devices, nullptr);
    }
};

void BM_RodavaFrame_NoDevice(benchmark::State& state)
{
    SceneC scene(state.range(0) != 0);
    DeviceSetC devices;
    int32_t time = 0;
    for (auto _ : state) {
        scene.render(time, &devices);
        time = (time + 17) % 12000;
        benchmark::DoNotOptimize(scene.m_rEffects.back()->get_bbox());
    }
    state.counters["copies"] = double(scene.m_rEffects.front()->get_frames().size() * EFFECTS);
}
BENCHMARK(BM_RodavaFrame_NoDevice)->Arg(0)->Arg(1)->ArgName("trails")->Unit(benchmark::kMicrosecond);

void BM_RodavaFrame_Headless(benchmark::State& state)
{
    GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
    auto* device = new GLDeviceC();
    device->get_view()->set_layout(Box2C(Vec2C(0, 0), Vec2C(640, 480)));
    if (!device->init_device(nullptr, nullptr, 0, DEVICE_MODE_WINDOW, 640, 480, 32, nullptr)) {
        device->release();
        state.SkipWithError("no headless OpenGL");
        return;
    }
    DeviceSetC devices;
    devices.register_interface(device);
    {
        SceneC scene(state.range(0) != 0);
        const ColorC black{0, 0, 0, 1};
        int32_t time = 0;
        for (auto _ : state) {
            device->activate();
            device->clear(CLEAR_COLOR | CLEAR_DEPTH, &black, 1.0f, 0);
            device->push_state();
            scene.render(time, &devices);
            device->pop_state();
            glFinish();
            time = (time + 17) % 12000;
        }
        device->make_context_current();
    }
}
BENCHMARK(BM_RodavaFrame_Headless)->Arg(0)->Arg(1)->ArgName("trails")->Unit(benchmark::kMillisecond);

} // namespace
