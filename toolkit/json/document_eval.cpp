// `eval`: see document_eval.h.
#include "toolkit/json/document_eval.h"

#include <map>

#include "animation/param.h"
#include "document/active_span.h"
#include "document/effect.h"
#include "document/import_list.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "player/player.h"
#include "toolkit/json/param_json.h"

namespace zx::tools {

// Works from the scene down to single parameters, turning the document time into layer time and
// then effect time. With time 100, a layer starting at 30 and an effect span starting at 20, the
// layer is tested at 100, the effect at 70, and its parameters are evaluated at 50. Missing spans
// count as hidden with start 0. Hidden layers and effects are still listed with their values.
JsonOutT eval_document(PlayerC& player, int32_t time)
{
    SceneC* scene = player.get_scene();
    std::map<FileHandleC*, int32_t> fileIndex;
    if (ImportListC* list = player.get_file_list())
        for (int32_t i = 0; i < list->get_file_count(); ++i)
            fileIndex[list->get_file(i)] = i;
    const FileRefF fileRef = [&fileIndex](FileHandleC* handle) -> JsonOutT {
        const auto it = fileIndex.find(handle);
        // A null handle, or one that is not in the file list, becomes JSON null here; `dump`
        // throws for the latter instead.
        if (!handle || it == fileIndex.end())
            return nullptr;
        return it->second;
    };

    JsonOutT out = JsonOutT::object();
    out["time"] = time;
    // Without a scene the result keeps its shape: length 0, rate 0.0 and an empty layer list,
    // since the loop condition tests the scene too.
    out["length"] = scene ? scene->get_length() : 0;
    out["ticks_per_second"] = scene ? scene->get_ticks_per_second() : 0.0;
    JsonOutT layers = JsonOutT::array();
    for (int32_t i = 0; scene && i < scene->get_layer_count(); ++i) {
        LayerC* layer = scene->get_layer(i);
        // Null layers are skipped, but "index" below is the position in the scene, so the numbers
        // of the others do not shift and may have gaps.
        if (!layer)
            continue;
        ActiveSpanC* span = layer->get_active_span();
        const bool layerVisible = span && span->is_visible(time);
        const int32_t start = span ? span->get_start() : 0;
        const int32_t local = tick_sub(time, start);
        JsonOutT l = JsonOutT::object();
        l["index"] = i;
        l["name"] = layer->get_name();
        l["visible"] = layerVisible;
        l["start"] = start;
        JsonOutT effects = JsonOutT::array();
        for (int32_t k = 0; k < layer->get_effect_count(); ++k) {
            EffectC* effect = layer->get_effect(k);
            if (!effect)
                continue;
            ActiveSpanC* effectSpan = effect->get_active_span();
            // The effect's span counts from its layer's start, so it is tested at the local time
            // and not the document time. A hidden layer hides all its effects.
            const bool visible = layerVisible && effectSpan && effectSpan->is_visible(local);
            const int32_t effectTime = tick_sub(local, effectSpan ? effectSpan->get_start() : 0);
            const ClassIdentC id = effect->get_class_id();
            const char* className = effect->get_class_name();
            const char* name = effect->get_name();
            JsonOutT e = JsonOutT::object();
            e["index"] = k;
            e["class"] = JsonOutT::array({id.get_a(), id.get_b()});
            // A null pointer must not reach the JSON value as a C string, so missing names become
            // empty texts. The group and parameter names below get the same care.
            e["class_name"] = className ? className : "";
            e["name"] = name ? name : "";
            e["visible"] = visible;
            e["time"] = effectTime;
            JsonOutT groups = JsonOutT::array();
            for (int32_t g = 0; g < effect->get_param_group_count(); ++g) {
                ParamGroupC* group = effect->get_param_group(g);
                if (!group)
                    continue;
                JsonOutT params = JsonOutT::array();
                for (int32_t p = 0; p < group->get_param_count(); ++p) {
                    ParamC* param = group->get_param(p);
                    if (!param)
                        continue;
                    JsonOutT v = JsonOutT::object();
                    v["id"] = param->get_id();
                    v["name"] = param->get_name() ? param->get_name() : "";
                    v["type"] = param->get_type();
                    // Takes the effect's own time, the last of the three, since parameter values
                    // are asked for relative to the effect span's start.
                    v["value"] = eval_param(param, effectTime, fileRef);
                    params.push_back(std::move(v));
                }
                JsonOutT gj = JsonOutT::object();
                gj["name"] = group->get_name() ? group->get_name() : "";
                gj["params"] = std::move(params);
                groups.push_back(std::move(gj));
            }
            e["groups"] = std::move(groups);
            effects.push_back(std::move(e));
        }
        l["effects"] = std::move(effects);
        layers.push_back(std::move(l));
    }
    out["layers"] = std::move(layers);
    return out;
}

} // namespace zx::tools
