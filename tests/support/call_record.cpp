// The one record of test-double calls: see call_record.h.
#include "tests/support/call_record.h"

#include <cstdio>

namespace zxtest {

namespace {

// Held in a function-local static and handed out by reference, so set_recording can assign through
// the same accessor that record_call reads.
bool& recording_on()
{
    static bool s_bOn = true;
    return s_bOn;
}

std::string_view subject_of(std::string_view line)
{
    // "~device" and "device clear 15" both give "device", so a destruction is found under the
    // subject it ends.
    if (!line.empty() && line.front() == '~')
        line.remove_prefix(1);
    // Without a space find gives npos, and substr then keeps the whole line.
    return line.substr(0, line.find(' '));
}

} // namespace

std::vector<std::string>& call_record()
{
    static std::vector<std::string> s_rRecord;
    return s_rRecord;
}

void record_call(std::string line)
{
    if (recording_on())
        call_record().push_back(std::move(line));
}

void record_call(const std::string& subject, const char* call, const std::string& arguments)
{
    // Forwards to the one-argument overload, where the recording switch is tested.
    record_call(subject + " " + call + (arguments.empty() ? "" : " " + arguments));
}

std::vector<std::string> take_calls()
{
    std::vector<std::string> out;
    // The swap leaves the shared vector itself in place but empty.
    out.swap(call_record());
    return out;
}

std::vector<std::string> calls_of(std::initializer_list<std::string_view> subjects)
{
    std::vector<std::string> out;
    for (const std::string& line : call_record())
        for (std::string_view subject : subjects)
            if (subject_of(line) == subject) {
                out.push_back(line);
                // A subject listed twice still yields the line once.
                break;
            }
    return out;
}

void set_recording(bool on) { recording_on() = on; }

std::string number_text(std::initializer_list<double> numbers)
{
    std::string out;
    for (double n : numbers) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", n);
        if (!out.empty())
            out += ' ';
        out += text;
    }
    return out;
}

} // namespace zxtest
