// UTF-8, the program's text everywhere, to and from the UTF-16 of the wide
// Windows calls. Only built for Windows; malformed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace zx {
std::wstring utf8_to_wide(std::string_view);
std::string wide_to_utf8(std::wstring_view);
} // namespace zx
