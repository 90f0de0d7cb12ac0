// A Windows command line made from a list of arguments, so that the child's
// C runtime (or CommandLineToArgvW) reads back exactly that list. Only built
// for Windows.
#pragma once

#include <string>
#include <string_view>

namespace zx {
// Appends one argument, after a blank when the line is not empty.
void append_quoted_argument(std::wstring& line, std::wstring_view argument);
} // namespace zx
