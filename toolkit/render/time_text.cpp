// Time texts of the command line: see time_text.h.
#include "toolkit/render/time_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "document/scene.h"
#include "foundation/frame_time.h"
#include "toolkit/render/frame_clock.h"

namespace zx::tools {

// Turns a typed time into a document tick in two steps. read_time_text sorts the text into
// nanoseconds, ticks or a marker name without a scene; resolve_time_text or resolve_frame_tick
// then applies the tempo and markers that TimeScaleC::of copied from one. Seconds convert by exact
// integer arithmetic in the first and by playback's floating-point route in the second.
// tick_start_ns goes the other way, from tick to nanoseconds. Reading fails without a reason and
// resolving fails with one in *error; time_text_complaint words both.
const char* const TIME_TEXT_FORMS =
    "give seconds such as 12 or 1.5, a clock time [[h:]mm:]ss[.mmm] such as 1:30 or 01:02:03.5, "
    "ticks such as 4096T, or a marker name";

const char* const TIME_TEXT_VALUE = "SECONDS|hh:mm:ss|NT|MARKER";

namespace {

// A whole number of digits only; none for anything else.
std::optional<uint64_t> read_digits(std::string_view text)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // The end-pointer test refuses trailing characters such as "12x", and a value past 64 bits
    // fails through r.ec. The empty test comes first, so text[0] is not read from an empty view.
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    return value;
}

// "[[h:]mm:]ss[.fraction]" as nanoseconds. The leading field may run past
// its unit (the viewer writes "100:00.000" after 99 minutes); a field after
// a colon has two digits below 60, so "1:5" is no guess between 1:05 and 1:50.
std::optional<int64_t> read_clock_time(std::string_view text)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Splits at each colon, so "01:02:03.5" becomes "01", "02" and "03.5"; the piece after the
    // last colon is added below the loop.
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', start)) {
        fields.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    fields.push_back(text.substr(start));
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;
    const std::string_view seconds = fields.back();
    const size_t dot = seconds.find('.');
    const std::string_view wholeSeconds = seconds.substr(0, dot);
    const auto ns = parse_seconds(seconds);
    // The two-digit rule looks only at the part before the dot: "03.5" passes, "3.5" does not, and
    // "60" fails the range test.
    if (!ns || wholeSeconds.size() != 2 || *ns >= 60 * NANOSECONDS_PER_SECOND)
        return std::nullopt;
    const auto leading = read_digits(fields[0]);
    // Bounded before the multiplication below, so a leading field of up to twenty digits cannot
    // wrap the total.
    if (!leading || *leading > static_cast<uint64_t>(MAX_SECONDS))
        return std::nullopt;
    // With three fields the leading one is hours, otherwise minutes: "01:02:03.5" gives 3600 + 120
    // = 3720 seconds here, and 3,723,500,000,000 ns once the seconds field is added.
    uint64_t total = *leading * (fields.size() == 3 ? 3600 : 60);
    if (fields.size() == 3) {
        const auto minutes = read_digits(fields[1]);
        if (!minutes || fields[1].size() != 2 || *minutes >= 60)
            return std::nullopt;
        total += *minutes * 60;
    }
    if (total > static_cast<uint64_t>(MAX_SECONDS))
        return std::nullopt;
    const uint64_t sum = total * NANOSECONDS_PER_SECOND + static_cast<uint64_t>(*ns);
    // A second bound is needed because a total of exactly MAX_SECONDS passes the check above and
    // the seconds field can still push the sum over.
    if (sum > static_cast<uint64_t>(MAX_SECONDS) * NANOSECONDS_PER_SECOND)
        return std::nullopt;
    return static_cast<int64_t>(sum);
}

} // namespace

std::optional<TimeTextC> read_time_text(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    TimeTextC t;
    // The size test keeps digits[0] valid and lets a lone "T" go on to the later forms. So does a
    // name such as "DropT", whose front part is no number.
    if (text.size() > 1 && text.back() == 'T') {
        const std::string digits = text.substr(0, text.size() - 1);
        int64_t ticks = 0;
        const char* end = digits.data() + digits.size();
        const auto r = std::from_chars(digits.data(), end, ticks);
        // from_chars accepts a minus sign for a signed type; the digit test refuses it, so "-5T"
        // never becomes a tick count.
        if (r.ec == std::errc() && r.ptr == end && std::isdigit(static_cast<unsigned char>(digits[0]))) {
            t.m_eKind = TimeTextKindE::TICKS;
            t.m_i64Value = ticks;
            return t;
        }
        if (r.ec == std::errc::result_out_of_range) {
            t.m_eKind = TimeTextKindE::TICKS;
            // A count too large for 64 bits is kept as the largest value, so that
            // resolve_time_text reports it as past the last tick instead of the text counting as
            // malformed.
            t.m_i64Value = INT64_MAX;
            return t;
        }
    }
    // A colon only picks the reader. A name such as "part:02" fails in read_clock_time, because
    // "part" is not digits, and still ends up as a marker below.
    const auto ns = text.find(':') == std::string::npos ? parse_seconds(text) : read_clock_time(text);
    if (ns) {
        t.m_eKind = TimeTextKindE::SECONDS;
        t.m_i64Value = *ns;
        return t;
    }
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (std::isdigit(first) || first == '-' || first == '+' || first == '.' || first == ':')
        return std::nullopt;
    t.m_eKind = TimeTextKindE::MARKER;
    t.m_sMarker = text;
    return t;
}

TimeScaleC TimeScaleC::of(const SceneC& scene)
{
    TimeScaleC s;
    s.m_i32BeatsPerMin = scene.get_beats_per_min();
    s.m_i32TickRateFactor = scene.get_tick_rate_factor();
    // The marker names and times are copied, so resolving needs no scene afterwards; a null marker
    // is skipped.
    for (int32_t i = 0; i < scene.get_marker_count(); ++i)
        if (const SceneMarkerC* m = scene.get_marker(i))
            s.m_rMarkers.push_back({m->m_i32Time, m->m_sName});
    return s;
}

double TimeScaleC::ticks_per_second() const
{
    return FrameTimeC::playback_ticks_per_second(m_i32BeatsPerMin, m_i32TickRateFactor);
}

std::optional<int32_t> resolve_time_text(const TimeTextC& time, const TimeScaleC& scale, std::string* error)
{
    switch (time.m_eKind) {
    case TimeTextKindE::TICKS:
        // Only the upper bound needs a test, since read_time_text produces no negative tick
        // counts.
        if (time.m_i64Value > INT32_MAX) {
            *error = "ticks past " + std::to_string(INT32_MAX) + ", the last a document has";
            return std::nullopt;
        }
        return static_cast<int32_t>(time.m_i64Value);
    case TimeTextKindE::SECONDS: {
        // Must precede the casts to uint32_t below, which would turn a negative tempo into a huge
        // positive one.
        if (scale.m_i32BeatsPerMin <= 0 || scale.m_i32TickRateFactor <= 0) {
            *error = "the scene's tempo gives seconds no ticks";
            return std::nullopt;
        }
        // ticks = ns * 256 * bpm * factor / (60 * 10^9), exactly, truncated.
        const unsigned __int128 num = static_cast<unsigned __int128>(time.m_i64Value) * 256u *
                                      static_cast<uint32_t>(scale.m_i32BeatsPerMin) *
                                      static_cast<uint32_t>(scale.m_i32TickRateFactor);
        // For 1.5 s at 120 beats and factor 1 this is 1.5e9 * 256 * 120 / 6e10 = 768 ticks. An
        // hour at factor 100 already takes the numerator past a signed 64-bit integer, hence the
        // 128-bit type.
        const unsigned __int128 ticks = num / (static_cast<unsigned __int128>(60) * NANOSECONDS_PER_SECOND);
        if (ticks > INT32_MAX) {
            *error = "that is past the last tick a document has";
            return std::nullopt;
        }
        return static_cast<int32_t>(ticks);
    }
    case TimeTextKindE::MARKER:
        // Names must match exactly, case included, and the first of several markers with the same
        // name wins.
        for (const auto& m : scale.m_rMarkers)
            if (m.m_sName == time.m_sMarker)
                return m.m_i32Time;
        if (scale.m_rMarkers.empty()) {
            *error = "no marker \"" + time.m_sMarker + "\": the document has no markers";
        } else {
            std::string names;
            for (const auto& m : scale.m_rMarkers)
                names += (names.empty() ? "" : ", ") + m.m_sName;
            *error = "no marker \"" + time.m_sMarker + "\" (the document's markers: " + names + ")";
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int32_t> resolve_frame_tick(const TimeTextC& time, const TimeScaleC& scale, std::string* error)
{
    if (time.m_eKind != TimeTextKindE::SECONDS)
        return resolve_time_text(time, scale, error);
    if (scale.m_i32BeatsPerMin <= 0 || scale.m_i32TickRateFactor <= 0) {
        *error = "the scene's tempo gives seconds no ticks";
        return std::nullopt;
    }
    const double ms = static_cast<double>(time.m_i64Value) / 1e6;
    const int32_t ticks = FrameTimeC::position_to_ticks(ms, scale.ticks_per_second());
    // INT32_MAX is taken to mean past the end, so a time landing exactly on that tick is refused
    // here, while resolve_time_text accepts it.
    if (ticks == INT32_MAX) {
        *error = "that is past the last tick a document has";
        return std::nullopt;
    }
    return ticks;
}

std::string time_text_complaint(const std::string& option, const std::string& text, const std::string& why)
{
    return option + " \"" + text + "\": " + (why.empty() ? std::string(TIME_TEXT_FORMS) : why);
}

// Inverts the exact conversion in resolve_time_text. At 90 beats and factor 1, tick 1 starts at
// 6e10 / 23040 = 2604166.67 ns, rounded up to 2604167; one nanosecond less would still convert to
// tick 0. Ticks at or below zero, or a tempo without a rate, give 0 and no error.
int64_t tick_start_ns(int32_t ticks, const TimeScaleC& scale)
{
    if (ticks <= 0 || scale.m_i32BeatsPerMin <= 0 || scale.m_i32TickRateFactor <= 0)
        return 0;
    const unsigned __int128 num =
        static_cast<unsigned __int128>(ticks) * 60u * static_cast<unsigned __int128>(NANOSECONDS_PER_SECOND);
    const unsigned __int128 den = static_cast<unsigned __int128>(256u) *
                                  static_cast<uint32_t>(scale.m_i32BeatsPerMin) *
                                  static_cast<uint32_t>(scale.m_i32TickRateFactor);
    // Adding den - 1 before dividing rounds up. As den is at least 256, even the last tick stays
    // near 5e17 ns and fits the result.
    return static_cast<int64_t>((num + den - 1) / den);
}

} // namespace zx::tools
