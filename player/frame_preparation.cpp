// Everything a frame will need, made before the first frame: every picture's
// texture, and frames drawn, never shown, at each time a layer or an effect
// switches and halfway to the next such time, so that off-screen buffers,
// display lists, the driver's state variants and whatever else a first use
// pays for are paid for here instead of as a dropped frame in the middle of
// playback. Nothing drawn here reaches the screen (no flip), and a texture
// made earlier holds the same pixels as one made at its first bind.
#include "player/player.h"

#include <algorithm>
#include <set>

#include "device/graphics_device_base.h"
#include "document/active_span.h"
#include "document/device_set.h"
#include "document/effect.h"
#include "document/file_handle.h"
#include "document/image_importable.h"
#include "document/import_list.h"
#include "document/layer.h"
#include "document/scene.h"
#include "foundation/frame_time.h"

namespace {

// More switch times than this are sampled evenly: a frame each is the cost.
constexpr size_t MAX_PREPARED_FRAMES = 256;

// The scene time at which the frame road meets a key: the sum wraps as the
// road's tick_sub does, since a document's layer start and key times may sit
// anywhere in the i32 range.
void add_span_times(ActiveSpanC* span, int32_t offset, std::set<int32_t>* times)
{
    if (!span)
        return;
    for (int32_t k = 0; k < span->get_key_count(); ++k)
        times->insert(static_cast<int32_t>(static_cast<uint32_t>(offset) +
                                           static_cast<uint32_t>(span->get_key_time(k))));
}

} // namespace

std::vector<int32_t> PlayerC::get_preparation_times() const
{
    std::set<int32_t> times;
    if (!m_pScene)
        return {};
    times.insert(0);
    for (int32_t n = 0; n < m_pScene->get_layer_count(); ++n) {
        LayerC* layer = m_pScene->get_layer(n);
        if (!layer || !layer->get_active_span())
            continue;
        ActiveSpanC* span = layer->get_active_span();
        add_span_times(span, 0, &times);
        const int32_t start = span->get_start();
        for (int32_t k = 0; k < layer->get_effect_count(); ++k)
            if (EffectC* effect = layer->get_effect(k))
                add_span_times(effect->get_active_span(), start, &times);
    }
    std::vector<int32_t> switches;
    for (int32_t t : times)
        if (t >= 0 && t < m_pScene->get_length())
            switches.push_back(t);
    // A keyed value at a switch is often a special one (a rotation of 0, a
    // scale or alpha of 0) that takes a driver's fast path or draws nothing,
    // so a frame halfway to the next switch meets the state that follows.
    std::vector<int32_t> inside;
    for (size_t i = 0; i < switches.size(); ++i) {
        inside.push_back(switches[i]);
        const int64_t next = i + 1 < switches.size() ? switches[i + 1] : m_pScene->get_length();
        const int64_t middle = switches[i] + (next - switches[i]) / 2;
        if (middle > switches[i])
            inside.push_back(static_cast<int32_t>(middle));
    }
    if (inside.size() > MAX_PREPARED_FRAMES) {
        std::vector<int32_t> sampled;
        for (size_t i = 0; i < MAX_PREPARED_FRAMES; ++i)
            sampled.push_back(inside[i * inside.size() / MAX_PREPARED_FRAMES]);
        inside.swap(sampled);
    }
    return inside;
}

void PlayerC::prepare_frames(GraphicsDeviceBaseC* g)
{
    if (!g || !m_pScene || !m_pFileList || !m_pFrameTime)
        return;
    g->activate();
    g->begin_draw();
    g->push_state();
    for (int32_t i = 0; i < m_pFileList->get_file_count(); ++i) {
        FileHandleC* h = m_pFileList->get_file(i);
        ImportableC* imp = h ? h->get_importable() : nullptr;
        // Scene to Image draws a scene when bound; the frames below reach it.
        if (imp && imp->get_super_class_id() == FamilyIdentC(FAMILY_IMAGE) &&
            imp->get_class_id() != CLASSID_SCENE_TO_IMAGE)
            static_cast<ImageImportableC*>(imp)->bind_texture(g, 0);
    }
    g->pop_state();
    g->end_draw();
    for (int32_t t : get_preparation_times())
        compose_frame(g, t, nullptr);
}
