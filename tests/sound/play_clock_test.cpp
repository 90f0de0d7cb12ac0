// PlayClockC driven by simulated output callbacks: a device consuming frames
// at a steady rate, asking for buffers at instants that jitter, and a reader
// asking for the position every millisecond.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sound/play_clock.h"

using zx::sound::PlayClockC;
using TimeT = PlayClockC::TimeT;

namespace {

constexpr uint32_t RATE = 44100;

TimeT at(double dSeconds)
{
    return TimeT{} + std::chrono::hours(1) +
           std::chrono::duration_cast<TimeT::duration>(std::chrono::duration<double>(dSeconds));
}

struct DeviceC {
    double m_dPeriodMs = 23.22; // buffer length at the nominal rate
    double m_dJitterMs = 5.0;   // callback instants spread uniformly by +-this
    double m_dRatePpm = 0.0;    // device clock against the steady clock
    unsigned m_uSeed = 1;
};

struct RunC {
    int m_iBackwardSteps = 0;
    double m_dRmsError = 0.0; // against the true heard position, after settling
    double m_dMaxError = 0.0;
    double m_dLastError = 0.0;
};

// Plays dSeconds; errors are measured from dSettle on. The device starts
// consuming at 10 ms, so no callback falls before 0.
RunC run(PlayClockC& clock, const DeviceC& device, double dSeconds, double dSettle)
{
    const double dTrueRate = RATE * (1.0 + device.m_dRatePpm * 1e-6);
    const uint64_t ui64Buffer = static_cast<uint64_t>(std::llround(device.m_dPeriodMs * RATE / 1000.0));
    const double dStart = 0.010;
    std::mt19937 rng(device.m_uSeed);
    std::uniform_real_distribution<double> jitter(-device.m_dJitterMs / 1000.0, device.m_dJitterMs / 1000.0);

    RunC result;
    uint64_t k = 0;
    double dNext = dStart + jitter(rng);
    double dPrevious = -1.0;
    double dSum2 = 0.0;
    int iCount = 0;
    for (double t = 0.0; t < dSeconds; t += 0.001) {
        while (dNext <= t) {
            clock.on_callback(at(dNext), k * ui64Buffer);
            ++k;
            dNext = dStart + static_cast<double>(k * ui64Buffer) / dTrueRate + jitter(rng);
        }
        const double dPosition = clock.position_frames(at(t));
        if (dPosition < dPrevious)
            ++result.m_iBackwardSteps;
        dPrevious = dPosition;
        if (t >= dSettle) {
            const double dError = (dPosition - std::max(0.0, t - dStart) * dTrueRate) * 1000.0 / RATE;
            dSum2 += dError * dError;
            ++iCount;
            result.m_dMaxError = std::max(result.m_dMaxError, std::fabs(dError));
            result.m_dLastError = dError;
        }
    }
    result.m_dRmsError = iCount ? std::sqrt(dSum2 / iCount) : 0.0;
    return result;
}

} // namespace

// Rule: with callbacks 10 to 50 ms apart the position stays on the true
// line within 1 ms RMS and 2 ms at worst, never going back: from the start
// when callbacks jitter by up to 1 ms, after five seconds of fitting when
// they jitter by +-5 ms.
TEST(PlayClock, FollowsJitteredCallbacksSmoothly)
{
    struct CaseC {
        DeviceC device;
        double settle;
    } const cases[] = {
        {{10.0, 5.0, 0.0, 1}, 5.0},       {{23.22, 5.0, 0.0, 2}, 5.0},      {{46.44, 5.0, 0.0, 3}, 5.0},
        {{50.0, 5.0, 0.0, 4}, 5.0},       {{23.22, 5.0, 300.0, 5}, 5.0},    {{10.0, 1.0, 0.0, 6}, 0.0},
        {{23.22, 1.0, -3000.0, 7}, 0.0},  {{50.0, 1.0, 3000.0, 8}, 0.0},
    };
    for (const CaseC& c : cases) {
        const DeviceC& device = c.device;
        SCOPED_TRACE(testing::Message() << "period " << device.m_dPeriodMs << " ms, jitter "
                                        << device.m_dJitterMs << " ms, rate " << device.m_dRatePpm << " ppm");
        PlayClockC clock(RATE);
        const RunC result = run(clock, device, 30.0, c.settle);
        EXPECT_EQ(result.m_iBackwardSteps, 0);
        EXPECT_LE(result.m_dRmsError, 1.0);
        EXPECT_LE(result.m_dMaxError, 2.0);
    }
}

// Rule: with the usual output buffers (10 to 25 ms) and callbacks jittering
// by +-5 ms, the position is within 2 ms of what is heard from the first
// second on, however unlucky the first callbacks were.
TEST(PlayClock, SettlesWithinTheFirstSecond)
{
    const DeviceC devices[] = {{10.0, 5.0, 0.0, 11}, {23.22, 5.0, 0.0, 12}, {23.22, 5.0, 300.0, 13},
                               {11.61, 5.0, -300.0, 14}};
    for (const DeviceC& base : devices) {
        for (unsigned seed = 0; seed < 16; ++seed) {
            DeviceC device = base;
            device.m_uSeed += 100 * seed;
            SCOPED_TRACE(testing::Message() << "period " << device.m_dPeriodMs << " ms, rate " << device.m_dRatePpm
                                            << " ppm, seed " << device.m_uSeed);
            PlayClockC clock(RATE);
            const RunC result = run(clock, device, 5.0, 1.0);
            EXPECT_LE(result.m_dMaxError, 2.0);
            EXPECT_EQ(result.m_iBackwardSteps, 0);
        }
    }
}

// Rule: a device clock off by half a percent is learnt; five minutes later
// the position is still within a millisecond of what is heard.
TEST(PlayClock, LearnsTheDeviceRate)
{
    for (const double dPpm : {5000.0, -5000.0}) {
        SCOPED_TRACE(dPpm);
        PlayClockC clock(RATE);
        const RunC result = run(clock, DeviceC{23.22, 2.0, dPpm, 7}, 300.0, 290.0);
        EXPECT_NEAR(clock.rate_estimate() / RATE, 1.0 + dPpm * 1e-6, 1e-4);
        EXPECT_LE(std::fabs(result.m_dLastError), 1.0);
        EXPECT_EQ(result.m_iBackwardSteps, 0);
    }
}

// Rule: before the first report the position waits at the restart frame,
// and a device latency keeps it behind the reports by that many frames.
TEST(PlayClock, WaitsForTheFirstReportAndStaysBehindTheLatency)
{
    PlayClockC clock(RATE);
    clock.set_latency_frames(1024);
    clock.restart(4410);
    EXPECT_EQ(clock.position_frames(at(0.0)), 4410.0);
    EXPECT_EQ(clock.position_frames(at(5.0)), 4410.0);

    clock.on_callback(at(10.0), 4410);
    // 1024 frames of latency are 23.2 ms: the position only leaves 4410 after.
    EXPECT_EQ(clock.position_frames(at(10.020)), 4410.0);
    EXPECT_NEAR(clock.position_frames(at(10.030)), 4410.0 + 0.030 * RATE - 1024, 1.0);
    EXPECT_EQ(clock.position_ms(at(10.030)), static_cast<int32_t>((4410.0 + 0.030 * RATE - 1024) * 1000 / RATE));
}

// Rule: the position holds at the stream's length once the end is heard.
TEST(PlayClock, HoldsAtTheLength)
{
    PlayClockC clock(RATE);
    clock.set_length_frames(44100);
    for (int k = 0; k < 100; ++k)
        clock.on_callback(at(k * 1024.0 / RATE), uint64_t(k) * 1024);
    EXPECT_EQ(clock.position_frames(at(1.5)), 44100.0);
    EXPECT_EQ(clock.position_ms(at(1.5)), 1000);
    EXPECT_EQ(clock.position_ms(at(60.0)), 1000);
}

// Rule: when callbacks stop, the position stops within two periods (plus a
// margin) of the last report; when they resume it goes on, never back.
TEST(PlayClock, StallsWithTheOutputAndResumes)
{
    PlayClockC clock(RATE);
    const double dPeriod = 1024.0 / RATE;
    int k = 0;
    for (; k < 200; ++k)
        clock.on_callback(at(k * dPeriod), uint64_t(k) * 1024);
    const double dLastReport = (k - 1) * 1024.0;
    const double dHeld = clock.position_frames(at(k * dPeriod + 1.0));
    EXPECT_LE(dHeld, dLastReport + (2 * dPeriod + 0.021) * RATE);
    EXPECT_GE(dHeld, dLastReport + dPeriod * RATE * 0.9);
    EXPECT_EQ(clock.position_frames(at(k * dPeriod + 2.0)), dHeld);

    // Later the device takes up where it stopped.
    double dPrevious = dHeld;
    const double dResume = k * dPeriod + 2.5;
    for (int j = 0; j < 400; ++j) {
        clock.on_callback(at(dResume + j * dPeriod), uint64_t(k + j) * 1024);
        for (int ms = 0; ms < 23; ++ms) {
            const double dPosition = clock.position_frames(at(dResume + j * dPeriod + ms * 0.001));
            ASSERT_GE(dPosition, dPrevious) << "report " << j << " + " << ms << " ms";
            dPrevious = dPosition;
        }
    }
    // After a few seconds it is back on the device's line.
    EXPECT_NEAR(dPrevious, (k + 399) * 1024.0 + 0.022 * RATE, 0.001 * RATE);
}

// Rule: when the output skips ahead (reports jump forward for good), the
// position follows at once instead of slewing for seconds.
TEST(PlayClock, FollowsAForwardJump)
{
    PlayClockC clock(RATE);
    const double dPeriod = 1024.0 / RATE;
    for (int k = 0; k < 100; ++k)
        clock.on_callback(at(k * dPeriod), uint64_t(k) * 1024);
    const uint64_t ui64Skip = RATE / 2;
    for (int k = 100; k < 103; ++k)
        clock.on_callback(at(k * dPeriod), uint64_t(k) * 1024 + ui64Skip);
    EXPECT_NEAR(clock.position_frames(at(102 * dPeriod)), 102 * 1024.0 + ui64Skip, 0.002 * RATE);
}

// Rule: one report far off the line (a late callback of a steady device)
// does not move the position.
TEST(PlayClock, IgnoresASingleOutlier)
{
    PlayClockC clock(RATE);
    const double dPeriod = 1024.0 / RATE;
    for (int k = 0; k < 200; ++k) {
        const double dLate = k == 150 ? 0.040 : 0.0;
        clock.on_callback(at(k * dPeriod + dLate), uint64_t(k) * 1024);
    }
    EXPECT_NEAR(clock.position_frames(at(199 * dPeriod + 0.005)), 199 * 1024.0 + 0.005 * RATE, 0.0005 * RATE);
}

// Rule: restart is the one way backwards; the clock then waits again.
TEST(PlayClock, RestartMovesBack)
{
    PlayClockC clock(RATE);
    for (int k = 0; k < 50; ++k)
        clock.on_callback(at(k * 0.02), uint64_t(k) * 882);
    ASSERT_GT(clock.position_ms(at(0.99)), 900);
    clock.restart(0);
    EXPECT_EQ(clock.position_ms(at(1.0)), 0);
    EXPECT_EQ(clock.position_ms(at(1.5)), 0);
    clock.on_callback(at(2.0), 0);
    EXPECT_NEAR(clock.position_ms(at(2.1)), 100, 1);
}
