// Fatal start-up failures: the text in a "Fatal Error" box (warning icon, no
// owner), then the end of the process with the fixed exit code.
#pragma once

#include <string>

namespace zx {

constexpr int EXIT_FATAL_START = 1;
constexpr int EXIT_FATAL_DIALOG = 2; // the setup dialog could not open
constexpr int EXIT_FATAL_PLAYER = 3;
constexpr int EXIT_FATAL_MEDIA = 10;

[[noreturn]] void fatal_error(const std::string& text, int exitCode);

} // namespace zx
