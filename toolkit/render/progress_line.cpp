// One updating line of progress: see progress_line.h.
#include "toolkit/render/progress_line.h"

#include <cstdio>

namespace zx::tools {

namespace {

// Rounds to the nearest second before splitting, so that the parts carry correctly: 59.6 becomes
// 60 and gives "1:00", and 3599.5 becomes 3600 and gives "1:00:00".
std::string clock_text(double seconds)
{
    const int64_t s = static_cast<int64_t>(seconds + 0.5);
    char buffer[32];
    if (s >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    return buffer;
}

} // namespace

ProgressLineC::ProgressLineC(int64_t total, bool enabled)
    : m_i64Total(total), m_bEnabled(enabled), m_rStart(ClockT::now()), m_rLastDraw(m_rStart)
{
}

ProgressLineC::~ProgressLineC() { finish(); }

// Builds the line from its arguments alone. A total of 0 counts as 100 %, which avoids a division
// by zero. The ETA assumes the average rate so far: 100 of 400 frames after 10 s gives 10.0 fps,
// 300 frames left and "ETA 0:30".
std::string ProgressLineC::text(int64_t done, int64_t total, double seconds)
{
    char buffer[128];
    const double percent = total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
    int n = std::snprintf(buffer, sizeof buffer, "frame %lld/%lld  %3.0f%%", static_cast<long long>(done),
                          static_cast<long long>(total), percent);
    std::string line(buffer, static_cast<size_t>(n));
    // Without a finished frame or measured time there is no rate to divide by, so the line stops
    // at the percentage.
    if (done > 0 && seconds > 0.0) {
        const double fps = static_cast<double>(done) / seconds;
        n = std::snprintf(buffer, sizeof buffer, "  %.1f fps  ETA %s", fps,
                          clock_text(static_cast<double>(total - done) / fps).c_str());
        line.append(buffer, static_cast<size_t>(n));
    }
    return line;
}

double ProgressLineC::elapsed_seconds() const
{
    return std::chrono::duration<double>(ClockT::now() - m_rStart).count();
}

double ProgressLineC::rate(int64_t done) const
{
    const double s = elapsed_seconds();
    return done > 0 && s > 0.0 ? static_cast<double>(done) / s : 0.0;
}

void ProgressLineC::update(int64_t done)
{
    if (!m_bEnabled)
        return;
    const ClockT::time_point now = ClockT::now();
    // The first draw and the last frame pass the time limit; otherwise a fast run could end on a
    // line that stops short of the total.
    if (m_bShown && done < m_i64Total && now - m_rLastDraw < std::chrono::milliseconds(100))
        return;
    m_rLastDraw = now;
    const std::string line = text(done, m_i64Total, std::chrono::duration<double>(now - m_rStart).count());
    // Blanks wipe what a longer earlier line left behind.
    const size_t pad = m_uLastLength > line.size() ? m_uLastLength - line.size() : 0;
    std::fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
    std::fflush(stderr);
    // Counts the text without its blanks, since only visible characters need wiping next time.
    m_uLastLength = line.size();
    m_bShown = true;
}

void ProgressLineC::finish()
{
    // Clearing the flag makes a second call harmless: the destructor calls this again after a
    // normal end, and on an exception it ends the line before an error is printed.
    if (m_bShown) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        m_bShown = false;
    }
}

} // namespace zx::tools
