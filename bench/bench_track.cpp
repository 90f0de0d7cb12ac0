// Key-track evaluation cost: `get_values` of a 4-channel smooth (Hermite)
// track with 2, 16 and 256 keys, at times spread over the whole key range
// and a little beyond it (so the wrap and the constant ends are exercised),
// in nanoseconds per call. Compared against the floor a parameter read can
// reach: a static colour parameter, whose read is a plain copy, and the
// animated colour parameter on top of the same 16-key track (one virtual
// call plus the clamp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"

namespace {

constexpr int32_t KEY_SPACING = 100;

// Smooth keys every KEY_SPACING ticks with varied values and shapes.
void fill_track(AnimTrackC* track, int32_t keys)
{
    track->set_end_behaviour(OOR_LOOP);
    for (int32_t i = 0; i < keys; ++i) {
        auto* key = as_value_key(track->add_key(i * KEY_SPACING));
        const float values[4] = {std::sin(float(i)), std::cos(float(i)), float(i % 7) * 0.1f, 1.0f};
        key->set_value(values);
        key->set_tension(float(i % 3) * 0.2f);
        key->set_continuity(float(i % 5) * 0.1f - 0.2f);
        key->set_ease_out(i % 4 == 0 ? 0.3f : 0.0f);
    }
    track->update_tangents();
}

// Times over [-10 %, 110 %] of the key range, in a scrambled order so that
// the scan length varies from call to call.
std::vector<int32_t> sample_times(int32_t keys)
{
    const int64_t span = int64_t(keys - 1) * KEY_SPACING + 1;
    std::vector<int32_t> times(4096);
    uint32_t state = 12345;
    for (int32_t& t : times) {
        state = state * 1664525u + 1013904223u;
        t = int32_t(int64_t(state >> 8) % (span * 12 / 10) - span / 10);
    }
    return times;
}

void BM_TrackGetValues(benchmark::State& state)
{
    const auto keys = int32_t(state.range(0));
    AnimTrackC track(TK_COLOR);
    fill_track(&track, keys);
    const std::vector<int32_t> times = sample_times(keys);
    float out[4];
    size_t i = 0;
    for (auto _ : state) {
        track.get_values(out, times[i]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (times.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackGetValues)->Arg(2)->Arg(16)->Arg(256);

void BM_ColorParamAnimated(benchmark::State& state)
{
    ColorParamC param(nullptr, "Colour", ColorC{0, 0, 0, 1}, 1, 16, true);
    param.add_flags(PF_ANIMATED);
    fill_track(param.get_track(), 16);
    const std::vector<int32_t> times = sample_times(16);
    ColorC out;
    size_t i = 0;
    for (auto _ : state) {
        param.get_value(times[i], &out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (times.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ColorParamAnimated);

void BM_ColorParamStatic(benchmark::State& state)
{
    ColorParamC param(nullptr, "Colour", ColorC{0.2f, 0.4f, 0.6f, 1}, 1, 16, true);
    ColorC out;
    int32_t t = 0;
    for (auto _ : state) {
        param.get_value(t++, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ColorParamStatic);

} // namespace
