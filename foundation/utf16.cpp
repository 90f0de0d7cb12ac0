// Windows' own converters behind utf16.h.
#include "foundation/utf16.h"

#include <windows.h>

#include <climits>

namespace zx {

std::wstring utf8_to_wide(std::string_view text)
{
    if (text.empty() || text.size() > size_t(INT_MAX))
        return std::wstring();
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(size_t(count > 0 ? count : 0), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), count);
    return wide;
}

std::string wide_to_utf8(std::wstring_view text)
{
    if (text.empty() || text.size() > size_t(INT_MAX))
        return std::string();
    const int length = static_cast<int>(text.size());
    const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(count > 0 ? count : 0), '\0');
    if (count > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

} // namespace zx
