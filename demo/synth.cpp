// The soundtrack of "kestrune", composed in code: 128 beats per minute,
// 32 bars of 4/4 (exactly 60 seconds), A minor, chords Am F C G.
// Writes a 44.1 kHz stereo 16-bit WAV file; the build encodes it to MP3.
// Deterministic: the same program always writes the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Renders a song by adding every note into one stereo float buffer, then fades, scales and writes
// it as a WAV file. main walks through the bars and decides which instruments play; each
// instrument function computes its samples one by one and mixes them in through Stereo::add, so
// notes may overlap freely. Times are in seconds until at() turns them into sample indices. The
// snare and the hats draw from one shared noise seed, so adding, removing or reordering such hits
// changes the noise in all later ones.
constexpr int RATE = 44100;
constexpr double BPM = 128.0;
constexpr int BARS = 32;
constexpr double PI = 3.14159265358979323846;
// 0.46875 seconds, which makes a bar 1.875 seconds and 32 bars exactly 60.
constexpr double BEAT = 60.0 / BPM;
constexpr double BAR = 4.0 * BEAT;

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n) : l(n, 0.0f), r(n, 0.0f) {}
    // Mixes by adding, and drops samples past the end, so a note's tail needs no length check by
    // its caller. A pan of 0 gives both sides v; 0.3 gives the left 0.7 v and the right 1.3 v.
    void add(size_t i, float v, float pan)
    {
        if (i >= l.size())
            return;
        l[i] += v * (1.0f - pan) ;
        r[i] += v * (1.0f + pan);
    }
};

uint32_t g_seed = 0x1234567u;
float noise()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    // Takes 16 bits from the middle of the seed and maps them to -1 up to just below 1.
    return static_cast<float>((g_seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

// Equal temperament: note 69 is 440 Hz and each 12 notes double it, so 57 gives 220 Hz and 45
// gives 110 Hz.
double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

size_t at(double seconds) { return static_cast<size_t>(seconds * RATE); }

// Am, F, C, G: root notes and triads (MIDI numbers).
const int ROOTS[4] = {45, 41, 48, 43};
// Rows must stay in step with ROOTS, as bar % 4 picks from both. Columns are what PATTERN in main
// selects.
const int CHORDS[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

void kick(Stereo& s, double t0, float gain)
{
    double phase = 0.0;
    const size_t n = at(0.35);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double f = 48.0 + 110.0 * std::exp(-t * 28.0);
        // The pitch drops from 158 Hz towards 48 Hz, so the phase is summed step by step.
        // Computing sin(2 * PI * f * t) from the current f would give a different sweep.
        phase += 2.0 * PI * f / RATE;
        const float env = static_cast<float>(std::exp(-t * 9.0));
        s.add(at(t0) + i, gain * env * static_cast<float>(std::sin(phase)), 0.0f);
    }
}

void snare(Stereo& s, double t0, float gain)
{
    float lp = 0.0f;
    const size_t n = at(0.22);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const float x = noise();
        // A one-pole low-pass follows the noise. Subtracting it below leaves the bright part for
        // the rattle, while the 185 Hz sine gives the drum its body.
        lp += 0.35f * (x - lp);
        const float body = static_cast<float>(std::sin(2.0 * PI * 185.0 * t) * std::exp(-t * 30.0));
        const float env = static_cast<float>(std::exp(-t * 16.0));
        s.add(at(t0) + i, gain * (env * (x - lp) * 0.8f + body * 0.5f), 0.05f);
    }
}

void hat(Stereo& s, double t0, float gain, float pan)
{
    float prev = 0.0f;
    const size_t n = at(0.06);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const float x = noise();
        // The difference between neighbouring noise samples acts as a simple high-pass, leaving
        // mostly hiss.
        const float hp = x - prev;
        prev = x;
        s.add(at(t0) + i, gain * hp * static_cast<float>(std::exp(-t * 70.0)), pan);
    }
}

// Filtered saw; cutoff in 0..1 (one-pole coefficient).
void saw_note(Stereo& s, double t0, double len, double hz, float gain, float cutoff, float pan,
              double attack, double release)
{
    double phase = 0.0;
    float lp1 = 0.0f, lp2 = 0.0f;
    // The note sounds for len plus release seconds: the tail comes on top of the length asked for.
    const size_t n = at(len + release);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        phase += hz / RATE;
        // Keeps the phase in 0 to 1, which the saw maps to -1 to 1. Two equal low-pass stages
        // follow, for a steeper cut than one would give.
        phase -= std::floor(phase);
        const float x = static_cast<float>(2.0 * phase - 1.0);
        lp1 += cutoff * (x - lp1);
        lp2 += cutoff * (lp1 - lp2);
        // Attack is a divisor and must be above zero; at t = 0 a zero would give 0 / 0.
        double env = std::min(1.0, t / attack);
        if (t > len)
            env *= std::max(0.0, 1.0 - (t - len) / release);
        s.add(at(t0) + i, gain * static_cast<float>(env) * lp2, pan);
    }
}

void pulse_note(Stereo& s, double t0, double len, double hz, float gain, float pan)
{
    double phase = 0.0;
    float lp = 0.0f;
    const size_t n = at(len);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        phase += hz / RATE;
        phase -= std::floor(phase);
        // High for 30% of each cycle and low for the rest.
        const float x = phase < 0.3 ? 1.0f : -1.0f;
        lp += 0.25f * (x - lp);
        const float env = static_cast<float>(std::exp(-t * 7.0) * std::min(1.0, t / 0.004));
        s.add(at(t0) + i, gain * env * lp, pan);
    }
}

void write_wav(const char* path, const Stereo& s)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(1);
    }
    const uint32_t frames = static_cast<uint32_t>(s.l.size());
    const uint32_t dataBytes = frames * 4;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after its own first 8 bytes: 36 bytes of remaining header
    // plus the samples. Sixty seconds are 2,646,000 frames of 4 bytes, so 10,584,000 data bytes.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(RATE);
    u32(RATE * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::vector<int16_t> buf(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // Clamping before the conversion keeps loud peaks from overflowing 16 bits; they flatten
        // at 32000 instead.
        buf[2 * i] = static_cast<int16_t>(std::lround(std::clamp(s.l[i], -1.0f, 1.0f) * 32000.0f));
        buf[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(s.r[i], -1.0f, 1.0f) * 32000.0f));
    }
    std::fwrite(buf.data(), 2, buf.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
        return 2;
    }
    const double length = BARS * BAR;
    // One spare second takes the tails of the last notes. It is silenced and cut off after mixing.
    Stereo mix(at(length) + RATE);

    for (int bar = 0; bar < BARS; ++bar) {
        const double t = bar * BAR;
        const int c = bar % 4;
        // Bars count from 0. Bars 0 to 3 are pad alone, 4 to 7 add kick and bass, 8 to 23 add
        // snare and hats, 24 to 27 drop back to pad and arpeggio, and 28 to 31 bring everything
        // in.
        const bool intro = bar < 4;
        const bool drums = bar >= 8 && bar < 24;
        const bool breakdown = bar >= 24 && bar < 28;
        const bool finale = bar >= 28;

        // Pad: the chord, slow attack, wide.
        for (int k = 0; k < 3; ++k) {
            const double hz = note_hz(CHORDS[c][k]);
            // Rises from 0.0275 in bar 0 to 0.05 in bar 3, so the pad enters bar 4 without a jump
            // in level.
            const float g = intro ? 0.02f + 0.0075f * static_cast<float>(bar + 1) : 0.05f;
            // Two copies, tuned 0.3% up and down and panned to opposite sides, beat slowly against
            // each other.
            saw_note(mix, t, BAR * 0.95, hz * 1.003, g, 0.05f, -0.5f, 0.4, 0.4);
            saw_note(mix, t, BAR * 0.95, hz * 0.997, g, 0.05f, 0.5f, 0.4, 0.4);
        }
        if (intro)
            continue;

        for (int beat = 0; beat < 4; ++beat) {
            const double tb = t + beat * BEAT;
            if (!breakdown)
                kick(mix, tb, 0.8f);
            if (drums || finale) {
                if (beat == 1 || beat == 3)
                    snare(mix, tb, 0.45f);
                hat(mix, tb + BEAT * 0.5, 0.25f, 0.3f);
                hat(mix, tb + BEAT * 0.25, 0.08f, -0.3f);
                hat(mix, tb + BEAT * 0.75, 0.08f, -0.3f);
            }
            if (!breakdown) {
                // Bass: eighth notes on the root, octave jump on the off-beat.
                const double hz = note_hz(ROOTS[c]);
                saw_note(mix, tb, BEAT * 0.42, hz, 0.28f, 0.12f, 0.0f, 0.004, 0.03);
                saw_note(mix, tb + BEAT * 0.5, BEAT * 0.42, hz * 2.0, 0.18f, 0.12f, 0.0f, 0.004, 0.03);
            }
        }

        // Arpeggio with a dotted-eighth echo, from bar 17 on.
        if (bar >= 16) {
            static const int PATTERN[8] = {0, 1, 2, 1, 2, 0, 2, 1};
            for (int s16 = 0; s16 < 16; ++s16) {
                const double ts = t + s16 * BEAT * 0.25;
                // The second half of odd bars goes up another octave. In bar 17 at step 9 the F
                // chord gives 57 + 12 + 12 = 81, which is 880 Hz.
                const int note = CHORDS[c][PATTERN[s16 % 8]] + 12 + (s16 >= 8 && bar % 2 ? 12 : 0);
                const double hz = note_hz(note);
                pulse_note(mix, ts, BEAT * 0.6, hz, 0.12f, -0.2f);
                pulse_note(mix, ts + BEAT * 0.75, BEAT * 0.6, hz, 0.05f, 0.4f);
            }
        }
    }

    // Fade out over the last bar, and a short fade in to avoid a click.
    const size_t fadeStart = at(length - BAR);
    const size_t end = at(length);
    for (size_t i = 0; i < mix.l.size(); ++i) {
        float g = 1.0f;
        if (i >= end)
            g = 0.0f;
        else if (i >= fadeStart)
            g = static_cast<float>(end - i) / static_cast<float>(end - fadeStart);
        // 441 samples are 10 milliseconds. The factor 0.62 below lowers the whole mix before
        // write_wav clamps it.
        if (i < 441)
            g *= static_cast<float>(i) / 441.0f;
        mix.l[i] *= g * 0.62f;
        mix.r[i] *= g * 0.62f;
    }
    mix.l.resize(end);
    mix.r.resize(end);
    write_wav(argv[1], mix);
    return 0;
}
