// The playing position of one stream as the listener hears it.
//
// The audio thread reports, at every output callback, the instant and the
// stream frame that starts the buffer it is about to fill. Callback instants
// jitter by milliseconds, so the clock fits a line through the reports of the
// last twelve seconds (the slope leaning on the nominal rate until enough reports
// exist) and glides towards that line instead of jumping to each report, faster
// in the first seconds, while the glide still carries the first report's jitter:
// - the position grows smoothly between and across callbacks;
// - it never goes backwards, except through restart();
// - it waits at the restart frame until the first report, and stays behind
//   the last report by the output latency;
// - it never runs more than about two callback periods past the last report,
//   so a stalled output holds the position instead of running on;
// - it never exceeds the stream's length and holds there at the end.
// A report that leaves the line by more than a few tens of milliseconds is
// set aside; a second one on the same side means the output really jumped
// (an underrun, a stalled thread), and the fit starts again from there.
//
// Pure: instants come in as arguments, nothing reads a clock here, so tests
// drive it with simulated callbacks. Not thread-safe; the owner locks.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zx::sound {

class PlayClockC {
public:
    using TimeT = std::chrono::steady_clock::time_point;

    // ui32Rate: frames per second the stream is played at (at least 1).
    explicit PlayClockC(uint32_t ui32Rate);

    // Frames between the start of the buffer being filled and what is heard.
    void set_latency_frames(uint32_t ui32Frames);
    // The stream's decoded length: the position never passes it.
    void set_length_frames(uint64_t ui64Frames);

    // Puts the position at a frame and waits there for the next report.
    void restart(uint64_t ui64Frame);

    // The output asked, at tNow, for a buffer that starts at stream frame
    // ui64Frame (frames past the length count as the silence that follows).
    void on_callback(TimeT tNow, uint64_t ui64Frame);

    // Position at tNow in frames; remembers the answer to stay monotonic.
    double position_frames(TimeT tNow);
    // The same in whole milliseconds, truncated.
    int32_t position_ms(TimeT tNow);
    // Frames at a rate as whole milliseconds, truncated, as position_ms
    // converts them.
    static int32_t frames_to_ms(double dFrames, uint32_t ui32Rate);

    uint32_t rate() const { return m_ui32Rate; }
    // Frames per second of steady clock the output is seen to consume.
    double rate_estimate() const { return m_dFitSlope; }

private:
    struct ReportC {
        double m_dTime;  // seconds since the first report after restart
        double m_dFrame; // stream frame
    };
    struct LineC {
        double m_dTime;
        double m_dFrame;
        double m_dSlope;
        double at(double dTime) const { return m_dFrame + (dTime - m_dTime) * m_dSlope; }
    };

    static constexpr size_t WINDOW_CAPACITY = 2048;

    void clear_window();
    void push_report(const ReportC& report);
    LineC fit() const;
    double glide_at(double dTime) const;
    double seconds_since_origin(TimeT t) const;

    uint32_t m_ui32Rate;
    double m_dLatency = 0.0;
    double m_dLength;
    double m_dStart = 0.0;
    bool m_bRunning = false;
    bool m_bEnded = false;
    TimeT m_tOrigin{};

    std::array<ReportC, WINDOW_CAPACITY> m_rWindow{};
    size_t m_uFirst = 0;
    size_t m_uCount = 0;
    bool m_bOutlierPending = false;
    bool m_bOutlierAhead = false;
    ReportC m_rOutlier{};

    LineC m_rGlide{};          // what the position follows between reports
    double m_dFitSlope;
    ReportC m_rLastReport{};
    double m_dPeriod = 0.0;    // mean seconds between reports
    double m_dLastAnswer = 0.0;
};

} // namespace zx::sound
