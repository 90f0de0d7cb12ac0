// Document loading from memory: a generated document of many layers, Scene
// Effects with animated parameters and nested scenes, read by
// PlayerC::load_document_memory (objects created through the registry,
// parameters and keys loaded, file references patched). Compared against
// writing the same document model back through the memory writer, which
// walks the objects instead of creating them: the difference is roughly the
// cost of creating and releasing the objects. Reports bytes per second and
// document objects per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "animation/param.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "classes/class_desc.h"
#include "document/active_span.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/importable.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "foundation/memory_chunk_writer.h"
#include "foundation/message_sink.h"
#include "player/player.h"
#include "tests/support/call_record.h"
#include "tests/support/null_device.h"

namespace {

constexpr int32_t NESTED_SCENES = 32;
constexpr int32_t EFFECTS_PER_LAYER = 3;
constexpr int32_t KEYS_PER_EFFECT = 8;

struct GeneratedC {
    std::vector<uint8_t> m_rData;
    int64_t m_i64Objects = 0; // objects the load creates
};

// Objects of one Scene Effect: the effect, its span and two span keys, two
// groups, four parameters with their tracks.
constexpr int64_t OBJECTS_PER_EFFECT = 1 + 1 + 2 + 2 + 4 + 4;

GeneratedC generate(int32_t layers)
{
    GeneratedC g;
    MemoryChunkWriterC w;
    w.open();
    w.start_chunk(0x3000, 0x00010001);
    w.write_text("Made in Tirna Zorbanex");
    w.complete_chunk();
    w.start_chunk(0x5000, 0x00010001);
    const uint32_t device[2] = {0, 10000};
    w.write(device, 8);
    w.write_text("OpenGL Device Driver");
    w.complete_chunk();
    ++g.m_i64Objects;

    // Nested scenes, referred to by the effects below.
    std::vector<SceneImportC*> imports;
    std::vector<FileHandleC*> handles;
    for (int32_t i = 0; i < NESTED_SCENES; ++i) {
        auto* imp = new SceneImportC();
        imp->get_scene()->set_name(("Nested " + std::to_string(i)).c_str());
        auto* handle = new FileHandleC();
        handle->set_importable(imp);
        handle->set_id(i);
        imports.push_back(imp);
        handles.push_back(handle);
        w.start_chunk(0x1000, 0x00010001);
        const uint32_t head[4] = {0, 0xFFFFFFFFu, 0, 11};
        w.write(head, 16);
        w.write_text("Scene");
        imp->save(&w);
        w.complete_chunk();
        g.m_i64Objects += 3; // importable, its scene, its handle
    }

    SceneC scene;
    scene.set_name("Main Scene");
    scene.set_timing(136, 4, 4, 4);
    scene.set_length(1 << 24);
    for (int32_t l = 0; l < layers; ++l) {
        auto* layer = new LayerC();
        layer->set_name(("Layer " + std::to_string(l)).c_str());
        layer->get_active_span()->add_key(l * 64);
        layer->get_active_span()->add_key(l * 64 + 49152);
        g.m_i64Objects += 4; // layer, span, two keys
        for (int32_t e = 0; e < EFFECTS_PER_LAYER; ++e) {
            auto* effect = new SceneEffectC();
            effect->set_name("view");
            effect->get_active_span()->add_key(0);
            effect->get_active_span()->add_key(20480);
            effect->set_default_file(0, handles[size_t((l + e) % NESTED_SCENES)]);
            auto* position = static_cast<Vec2ParamC*>(effect->get_default_param(DEFAULT_PARAM_POSITION));
            position->add_flags(PF_ANIMATED);
            for (int32_t k = 0; k < KEYS_PER_EFFECT; ++k)
                position->set_value(k * 512, Vec2C(float(k), float(-k)));
            layer->add_effect(effect);
            g.m_i64Objects += OBJECTS_PER_EFFECT + KEYS_PER_EFFECT;
        }
        scene.add_layer(layer);
    }
    w.start_chunk(0x2000, 0x00010001);
    scene.save(&w);
    w.complete_chunk();
    ++g.m_i64Objects;
    w.close();
    g.m_rData = w.take_data();
    for (FileHandleC* h : handles)
        h->release();
    for (SceneImportC* i : imports)
        i->release();
    return g;
}

const GeneratedC& document(int32_t layers)
{
    static std::vector<std::pair<int32_t, GeneratedC>> s_rCache;
    for (const auto& [n, g] : s_rCache)
        if (n == layers)
            return g;
    s_rCache.emplace_back(layers, generate(layers));
    return s_rCache.back().second;
}

void BM_LoadDocument(benchmark::State& state)
{
    const GeneratedC& g = document(int32_t(state.range(0)));
    zx::MessageRecorderC messages; // a failure would show here, not on stderr
    PlayerC player;
    zxtest::set_recording(false); // the device's record is not what is measured
    player.register_class(zxtest::null_device_desc());
    player.init(nullptr, false);
    for (auto _ : state) {
        const int32_t status = player.load_document_memory(g.m_rData.data(), uint32_t(g.m_rData.size()));
        if (status != 0) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(player.get_scene());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.m_rData.size()));
    state.counters["objects/s"] =
        benchmark::Counter(double(g.m_i64Objects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["objects"] = double(g.m_i64Objects);
    state.counters["MB"] = double(g.m_rData.size()) / 1e6;
}

// The counterpart: the loaded document written back through the memory
// writer (the same chunks, objects walked instead of created).
void BM_SaveDocument(benchmark::State& state)
{
    const GeneratedC& g = document(int32_t(state.range(0)));
    zx::MessageRecorderC messages;
    PlayerC player;
    zxtest::set_recording(false); // the device's record is not what is measured
    player.register_class(zxtest::null_device_desc());
    player.init(nullptr, false);
    if (player.load_document_memory(g.m_rData.data(), uint32_t(g.m_rData.size())) != 0) {
        state.SkipWithError("load failed");
        return;
    }
    ImportListC* files = player.get_file_list();
    for (int32_t i = 0; i < files->get_file_count(); ++i)
        files->get_file(i)->set_id(i);
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryChunkWriterC w;
        w.open();
        for (int32_t i = 0; i < files->get_file_count(); ++i) {
            ImportableC* imp = files->get_file(i)->get_importable();
            w.start_chunk(0x1000, 0x00010001);
            const uint32_t head[4] = {0, 0xFFFFFFFFu, 0, 11};
            w.write(head, 16);
            w.write_text(imp->get_class_name());
            imp->save(&w);
            w.complete_chunk();
        }
        w.start_chunk(0x2000, 0x00010001);
        player.get_scene()->save(&w);
        w.complete_chunk();
        w.close();
        bytes = w.data().size();
        benchmark::DoNotOptimize(w.data().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["objects/s"] =
        benchmark::Counter(double(g.m_i64Objects), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_LoadDocument)->Arg(250)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)->Arg(250)->Arg(4000)->Unit(benchmark::kMillisecond);
