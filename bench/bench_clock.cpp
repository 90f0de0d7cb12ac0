// Smoothness of the music clock, the time base of every frame.
//
// Measured the way the run loop sees it: the position read every millisecond,
// compared with the straight line through all readings (jitter: RMS and
// worst deviation), with successive readings (no backward step allowed), and
// with the true heard position (drift). Targets: jitter <= 1 ms RMS and
// <= 2 ms at worst, drift <= 5 ms over five minutes.
//
// - BM_ClockSimulated: PlayClockC fed simulated callbacks (period in ms,
//   jitter +-ms, device clock +300 ppm) for five simulated minutes; jitter
//   counted after the first five seconds (fit_*) and from the start (start_*);
//   the error against the true heard position from 0.1 s to 1 s (err_0_1s_*)
//   and from 1 s to 5 s (err_1_5s_*; target <= 2 ms).
// - BM_ClockPlayback: fmod.so playing a 10 s MP3 on SDL's silent driver, its
//   FSOUND_Stream_GetTime read every millisecond of real time, against one
//   line for the whole run and against a line per second (local_*); the
//   whole-millisecond readings carry +-0.5 ms of rounding in their jitter.
//   The silent driver's own pace wanders with the machine's load, which the
//   whole-run figures include.
// - BM_ClockRead: the cost of one position read, against the one-millisecond
//   reading interval above.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "sound/fsound.h"
#include "sound/play_clock.h"

using zx::sound::PlayClockC;
using TimeT = PlayClockC::TimeT;

namespace {

constexpr uint32_t RATE = 44100;

TimeT at(double seconds)
{
    return TimeT{} + std::chrono::hours(1) +
           std::chrono::duration_cast<TimeT::duration>(std::chrono::duration<double>(seconds));
}

struct LineStatsC {
    double rms = 0.0;
    double max = 0.0;
    double slope = 0.0;
};

// Deviation of (t, y) from their least-squares line, readings from index first on.
LineStatsC line_stats(const std::vector<double>& t, const std::vector<double>& y, size_t first)
{
    double st = 0, sy = 0;
    const double n = static_cast<double>(t.size() - first);
    for (size_t i = first; i < t.size(); ++i) {
        st += t[i];
        sy += y[i];
    }
    const double mt = st / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (size_t i = first; i < t.size(); ++i) {
        sxx += (t[i] - mt) * (t[i] - mt);
        sxy += (t[i] - mt) * (y[i] - my);
    }
    LineStatsC stats;
    stats.slope = sxy / sxx;
    double s2 = 0;
    for (size_t i = first; i < t.size(); ++i) {
        const double d = y[i] - (my + stats.slope * (t[i] - mt));
        s2 += d * d;
        stats.max = std::max(stats.max, std::fabs(d));
    }
    stats.rms = std::sqrt(s2 / n);
    return stats;
}

// The same over consecutive one-second windows, each with its own line:
// smoothness from frame to frame, whatever the position does over minutes.
LineStatsC local_stats(const std::vector<double>& t, const std::vector<double>& y, double window)
{
    LineStatsC stats;
    double s2 = 0.0;
    size_t n = 0;
    for (size_t first = 0; first < t.size();) {
        size_t last = first;
        while (last < t.size() && t[last] < t[first] + window)
            ++last;
        if (last - first >= 10) {
            const std::vector<double> wt(t.begin() + first, t.begin() + last), wy(y.begin() + first, y.begin() + last);
            const LineStatsC w = line_stats(wt, wy, 0);
            s2 += w.rms * w.rms * static_cast<double>(last - first);
            n += last - first;
            stats.max = std::max(stats.max, w.max);
        }
        first = last;
    }
    stats.rms = n ? std::sqrt(s2 / static_cast<double>(n)) : 0.0;
    return stats;
}

void BM_ClockSimulated(benchmark::State& state)
{
    const double periodMs = static_cast<double>(state.range(0));
    const double jitterMs = static_cast<double>(state.range(1));
    const double seconds = 300.0, settle = 5.0, start = 0.010, ppm = 300.0;
    const double trueRate = RATE * (1.0 + ppm * 1e-6);
    const uint64_t buffer = static_cast<uint64_t>(std::llround(periodMs * RATE / 1000.0));
    for (auto _ : state) {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> jitter(-jitterMs / 1000.0, jitterMs / 1000.0);
        PlayClockC clock(RATE);
        std::vector<double> times, positions;
        times.reserve(300000);
        positions.reserve(300000);
        uint64_t k = 0;
        double next = start + jitter(rng);
        double previous = -1.0, maxStep = 0.0, lastError = 0.0, firstSecondError = 0.0, earlyError = 0.0;
        int backward = 0;
        for (int ms = 0; ms < seconds * 1000; ++ms) {
            const double t = ms / 1000.0;
            while (next <= t) {
                clock.on_callback(at(next), k * buffer);
                ++k;
                next = start + static_cast<double>(k * buffer) / trueRate + jitter(rng);
            }
            const double position = clock.position_frames(at(t)) * 1000.0 / RATE;
            if (previous >= 0.0) {
                backward += position < previous;
                maxStep = std::max(maxStep, position - previous);
            }
            previous = position;
            lastError = position - std::max(0.0, t - start) * trueRate * 1000.0 / RATE;
            if (t >= start + 0.1 && t < 1.0)
                firstSecondError = std::max(firstSecondError, std::fabs(lastError));
            else if (t >= 1.0 && t < settle)
                earlyError = std::max(earlyError, std::fabs(lastError));
            times.push_back(t);
            positions.push_back(position);
        }
        const LineStatsC settled = line_stats(times, positions, static_cast<size_t>(settle * 1000));
        const LineStatsC whole = line_stats(times, positions, 20); // from the first report on
        state.counters["fit_rms_ms"] = settled.rms;
        state.counters["fit_max_ms"] = settled.max;
        state.counters["start_rms_ms"] = whole.rms;
        state.counters["start_max_ms"] = whole.max;
        state.counters["drift_5min_ms"] = lastError;
        state.counters["err_0_1s_max_ms"] = firstSecondError;
        state.counters["err_1_5s_max_ms"] = earlyError;
        state.counters["backward_steps"] = backward;
        state.counters["max_step_ms"] = maxStep;
    }
}
BENCHMARK(BM_ClockSimulated)
    ->ArgNames({"period_ms", "jitter_ms"})
    ->Args({10, 5})
    ->Args({23, 5})
    ->Args({50, 5})
    ->Args({23, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

template <typename F>
F symbol(void* library, const char* name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}

void BM_ClockPlayback(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    void* library = dlopen(ZX_FMOD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    std::ifstream in(ZX_BENCH_MP3, std::ios::binary);
    const std::vector<char> mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!library || mp3.empty()) {
        state.SkipWithError("fmod.so or the MP3 is missing");
        return;
    }
    auto init = symbol<FSOUND_Init_F>(library, "FSOUND_Init");
    auto close = symbol<FSOUND_Close_F>(library, "FSOUND_Close");
    auto open = symbol<FSOUND_Stream_OpenFile_F>(library, "FSOUND_Stream_OpenFile");
    auto play = symbol<FSOUND_Stream_Play_F>(library, "FSOUND_Stream_Play");
    auto getTime = symbol<FSOUND_Stream_GetTime_F>(library, "FSOUND_Stream_GetTime");

    for (auto _ : state) {
        if (!init(44100, 32, 0)) {
            state.SkipWithError("FSOUND_Init failed");
            break;
        }
        FSOUND_STREAM* stream = open(mp3.data(), FSOUND_LOADMEMORY, static_cast<int>(mp3.size()));
        using Clock = std::chrono::steady_clock;
        std::vector<double> times, positions;
        const auto begin = Clock::now();
        play(FSOUND_FREE, stream);
        int previous = 0, backward = 0, maxStep = 0;
        for (int ms = 1; ms <= 10500; ++ms) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms));
            const auto asked = Clock::now();
            const int position = getTime(stream);
            backward += position < previous;
            maxStep = std::max(maxStep, position - previous);
            previous = position;
            // The line is fitted to the playing part: after the first heard
            // millisecond, before the end.
            if (position > 0 && position < 10000) {
                times.push_back(std::chrono::duration<double, std::milli>(asked - begin).count());
                positions.push_back(position);
            }
        }
        close();
        const LineStatsC stats = line_stats(times, positions, 0);
        const LineStatsC local = local_stats(times, positions, 1000.0);
        state.counters["rms_ms"] = stats.rms;
        state.counters["max_ms"] = stats.max;
        state.counters["local_rms_ms"] = local.rms;
        state.counters["local_max_ms"] = local.max;
        state.counters["pace"] = stats.slope;
        state.counters["backward_steps"] = backward;
        state.counters["max_step_ms"] = maxStep;
        state.counters["end_ms"] = previous;
    }
}
BENCHMARK(BM_ClockPlayback)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClockRead(benchmark::State& state)
{
    PlayClockC clock(RATE);
    for (int k = 0; k < 400; ++k)
        clock.on_callback(at(k * 1024.0 / RATE), uint64_t(k) * 1024);
    double t = 400 * 1024.0 / RATE;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.position_ms(at(t)));
        t += 1e-6;
    }
}
BENCHMARK(BM_ClockRead);

} // namespace
