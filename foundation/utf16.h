// UTF-8 inside the program, UTF-16 at the Windows calls. Invalid sequences
// become U+FFFD rather than failing: a text meant for a box or a caption is
// still shown. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace zx {

std::wstring utf8_to_wide(std::string_view);
std::string wide_to_utf8(std::wstring_view);

} // namespace zx
