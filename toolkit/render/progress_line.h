// One updating line of progress on standard error while frames are made:
//   "frame 120/900  13%  81.4 fps  ETA 0:09"
// redrawn in place at most ten times a second, and only when standard error
// is a terminal (a log file gets no stream of carriage returns). finish()
// ends the line. Main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zx::tools {

class ProgressLineC {
public:
    ProgressLineC(int64_t total, bool enabled);
    ~ProgressLineC();
    ProgressLineC(const ProgressLineC&) = delete;
    ProgressLineC& operator=(const ProgressLineC&) = delete;

    void update(int64_t done);
    void finish();

    // Frames per second since the start, 0 before anything was done.
    double rate(int64_t done) const;
    double elapsed_seconds() const;

    // The line's text for `done` frames after `seconds`.
    static std::string text(int64_t done, int64_t total, double seconds);

private:
    using ClockT = std::chrono::steady_clock;
    int64_t m_i64Total;
    bool m_bEnabled;
    bool m_bShown = false;
    size_t m_uLastLength = 0;
    ClockT::time_point m_rStart;
    ClockT::time_point m_rLastDraw;
};

} // namespace zx::tools
