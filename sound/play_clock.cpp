// Line fit and glide of the play clock; see play_clock.h for the rules.
#include "sound/play_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zx::sound {

namespace {
// Reports older than this leave the fit: long enough to average callback
// jitter down to a fraction of a millisecond, short enough to follow a
// device clock that wanders.
constexpr double WINDOW_SECONDS = 12.0;
// Assumed spread of one report's instant, and how far the device rate may
// plausibly be from nominal; together they say how much the fitted slope is
// trusted over the nominal rate while few reports exist.
constexpr double REPORT_SPREAD_SECONDS = 0.002;
constexpr double RATE_TOLERANCE = 0.001;
constexpr double MAX_RATE_ERROR = 0.1;
// Small differences between glide and fit are slewed out over this time;
// larger ones are jumped (forward) or waited out (backward).
constexpr double SLEW_SECONDS = 0.5;
constexpr double YOUNG_SLEW_SECONDS = 0.1;
constexpr double YOUNG_SLEW_FACTOR = 0.5;
constexpr double SNAP_SECONDS = 0.1;
// A report this far from the fit is an outlier or the sign of a jump.
constexpr double OUTLIER_SECONDS = 0.02;
// The glide may run this far past the last report besides two periods; the
// period is taken as this until a second report tells.
constexpr double LEAD_MARGIN_SECONDS = 0.02;
constexpr double FIRST_PERIOD_GUESS_SECONDS = 0.05;
} // namespace

PlayClockC::PlayClockC(uint32_t ui32Rate)
    : m_ui32Rate(std::max<uint32_t>(ui32Rate, 1)),
      m_dLength(std::numeric_limits<double>::infinity()),
      m_dFitSlope(m_ui32Rate)
{
    restart(0);
}

void PlayClockC::set_latency_frames(uint32_t ui32Frames) { m_dLatency = ui32Frames; }

void PlayClockC::set_length_frames(uint64_t ui64Frames)
{
    m_dLength = static_cast<double>(ui64Frames);
    m_dStart = std::min(m_dStart, m_dLength);
    m_dLastAnswer = std::min(m_dLastAnswer, m_dLength);
}

void PlayClockC::restart(uint64_t ui64Frame)
{
    m_dStart = std::min(static_cast<double>(ui64Frame), m_dLength);
    m_bRunning = false;
    m_bEnded = false;
    m_dLastAnswer = m_dStart;
    m_dFitSlope = m_ui32Rate;
    m_dPeriod = 0.0;
    clear_window();
}

void PlayClockC::clear_window()
{
    m_uFirst = 0;
    m_uCount = 0;
    m_bOutlierPending = false;
}

void PlayClockC::push_report(const ReportC& report)
{
    if (m_uCount == WINDOW_CAPACITY) {
        m_uFirst = (m_uFirst + 1) % WINDOW_CAPACITY;
        --m_uCount;
    }
    m_rWindow[(m_uFirst + m_uCount) % WINDOW_CAPACITY] = report;
    ++m_uCount;
    const double dOldest = report.m_dTime - WINDOW_SECONDS;
    while (m_uCount > 2 && m_rWindow[m_uFirst].m_dTime < dOldest) {
        m_uFirst = (m_uFirst + 1) % WINDOW_CAPACITY;
        --m_uCount;
    }
}

PlayClockC::LineC PlayClockC::fit() const
{
    // Least squares through the window with the nominal rate as a prior on
    // the slope, so two reports 10 ms apart cannot tilt the line.
    double dMeanT = 0.0, dMeanF = 0.0;
    for (size_t i = 0; i < m_uCount; ++i) {
        const ReportC& r = m_rWindow[(m_uFirst + i) % WINDOW_CAPACITY];
        dMeanT += r.m_dTime;
        dMeanF += r.m_dFrame;
    }
    dMeanT /= static_cast<double>(m_uCount);
    dMeanF /= static_cast<double>(m_uCount);
    double dSxx = 0.0, dSxy = 0.0;
    for (size_t i = 0; i < m_uCount; ++i) {
        const ReportC& r = m_rWindow[(m_uFirst + i) % WINDOW_CAPACITY];
        dSxx += (r.m_dTime - dMeanT) * (r.m_dTime - dMeanT);
        dSxy += (r.m_dTime - dMeanT) * (r.m_dFrame - dMeanF);
    }
    const double dNominal = m_ui32Rate;
    const double dSpread = REPORT_SPREAD_SECONDS * dNominal;
    const double dPriorWeight = 1.0 / (RATE_TOLERANCE * dNominal * RATE_TOLERANCE * dNominal);
    const double dFitWeight = dSxx / (dSpread * dSpread);
    double dSlope = (dSxy / (dSpread * dSpread) + dNominal * dPriorWeight) / (dFitWeight + dPriorWeight);
    dSlope = std::clamp(dSlope, dNominal * (1.0 - MAX_RATE_ERROR), dNominal * (1.0 + MAX_RATE_ERROR));
    return LineC{dMeanT, dMeanF, dSlope};
}

double PlayClockC::glide_at(double dTime) const
{
    const double dPeriod = m_dPeriod > 0.0 ? m_dPeriod : FIRST_PERIOD_GUESS_SECONDS;
    const double dLead = (2.0 * dPeriod + LEAD_MARGIN_SECONDS) * m_ui32Rate;
    return std::min(m_rGlide.at(dTime), m_rLastReport.m_dFrame + dLead);
}

double PlayClockC::seconds_since_origin(TimeT t) const
{
    return std::chrono::duration<double>(t - m_tOrigin).count();
}

void PlayClockC::on_callback(TimeT tNow, uint64_t ui64Frame)
{
    const double dFrame = static_cast<double>(ui64Frame);
    if (!m_bRunning) {
        m_bRunning = true;
        m_tOrigin = tNow;
        m_rLastReport = ReportC{0.0, dFrame};
        push_report(m_rLastReport);
        m_rGlide = LineC{0.0, dFrame, static_cast<double>(m_ui32Rate)};
        m_bEnded = dFrame - m_dLatency >= m_dLength;
        return;
    }

    const ReportC report{seconds_since_origin(tNow), dFrame};
    if (dFrame - m_dLatency >= m_dLength)
        m_bEnded = true;

    const double dResidual = dFrame - fit().at(report.m_dTime);
    if (std::fabs(dResidual) > OUTLIER_SECONDS * m_ui32Rate) {
        const bool bSameSide = m_bOutlierPending && (dResidual > 0.0) == m_bOutlierAhead;
        if (!bSameSide) {
            // One report off the line: keep gliding, see what the next says.
            m_bOutlierPending = true;
            m_bOutlierAhead = dResidual > 0.0;
            m_rOutlier = report;
            return;
        }
        // Two in a row: the output really jumped; fit the new regime.
        const ReportC rPrevious = m_rOutlier;
        clear_window();
        push_report(rPrevious);
    } else {
        m_bOutlierPending = false;
    }

    // The glide as the listener had it, capped by the last accepted report.
    const double dGlide = glide_at(report.m_dTime);
    const double dInterval = report.m_dTime - m_rLastReport.m_dTime;
    if (m_dPeriod <= 0.0)
        m_dPeriod = dInterval;
    else if (dInterval < 4.0 * m_dPeriod) // a stall says nothing about the period
        m_dPeriod += 0.1 * (dInterval - m_dPeriod);
    m_rLastReport = report;
    push_report(report);

    const LineC rFit = fit();
    m_dFitSlope = rFit.m_dSlope;
    const double dTarget = rFit.at(report.m_dTime);
    const double dDifference = dTarget - dGlide;
    if (std::fabs(dDifference) > SNAP_SECONDS * m_ui32Rate) {
        // Backward jumps are waited out by the monotonic answer.
        m_rGlide = LineC{report.m_dTime, dTarget, rFit.m_dSlope};
        return;
    }
    // While few reports exist the glide starts from one report's jittered
    // instant; it follows the fit faster until the fit has settled.
    const double dSlew = std::clamp(report.m_dTime * YOUNG_SLEW_FACTOR, YOUNG_SLEW_SECONDS, SLEW_SECONDS);
    const double dSlope = std::clamp(rFit.m_dSlope + dDifference / dSlew,
                                     0.25 * rFit.m_dSlope, 2.0 * rFit.m_dSlope);
    m_rGlide = LineC{report.m_dTime, dGlide, dSlope};
}

double PlayClockC::position_frames(TimeT tNow)
{
    double dPosition = m_dStart;
    if (m_bEnded)
        dPosition = m_dLength;
    else if (m_bRunning)
        dPosition = std::clamp(glide_at(seconds_since_origin(tNow)) - m_dLatency, m_dStart, m_dLength);
    m_dLastAnswer = std::max(m_dLastAnswer, dPosition);
    return m_dLastAnswer;
}

int32_t PlayClockC::position_ms(TimeT tNow) { return frames_to_ms(position_frames(tNow), m_ui32Rate); }

int32_t PlayClockC::frames_to_ms(double dFrames, uint32_t ui32Rate)
{
    const double dMs = std::floor(dFrames * 1000.0 / ui32Rate);
    return static_cast<int32_t>(std::min(dMs, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

} // namespace zx::sound
