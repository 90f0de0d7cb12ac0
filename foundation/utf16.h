// UTF-8, the program's own text, to and from the UTF-16 of Windows' wide
// calls. Only Windows builds have it: every other platform takes UTF-8 as it
// is. Malformed input is converted with U+FFFD in place of what cannot be
// read, so a bad name still reaches the call that reports it. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zx {

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

} // namespace zx
