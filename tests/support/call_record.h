// What the test doubles were asked to do, in order, one short text a call:
// "<subject> <call> <arguments>" ("device clear 15 0.2 0.4 0.6 1 1 0",
// "viewport set_layout 0 0 640 480"), "~<subject>" when one is destroyed,
// and whatever the test's own fixtures add ("render A 10"). One record for
// the whole process: objects the registry creates have no other way to
// reach the test, and one list is what makes the order between a device's
// calls and an effect's drawing checkable. Main thread only, like drawing.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zxtest {

// The record so far.
std::vector<std::string>& call_record();
// Adds one line, unless recording is off.
void record_call(std::string line);
// Adds "<subject> <call>", and " <arguments>" when there are any.
void record_call(const std::string& subject, const char* call, const std::string& arguments = {});
// The record so far, which is emptied.
std::vector<std::string> take_calls();
// The lines whose subject - the first word, without a leading "~" - is one
// of `subjects`, in order; the record is left as it is.
std::vector<std::string> calls_of(std::initializer_list<std::string_view> subjects);
// Benchmarks turn recording off: a record growing with every frame would
// be measured along with the code.
void set_recording(bool on);

// Numbers as the record writes them: shortest "%g" form, one space apart.
std::string number_text(std::initializer_list<double> numbers);

} // namespace zxtest
