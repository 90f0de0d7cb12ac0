// Text at the Windows API: the program's texts are UTF-8, the W calls take
// UTF-16. Built on Windows only.
#pragma once

#include <string>
#include <string_view>

namespace zx {

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

} // namespace zx
