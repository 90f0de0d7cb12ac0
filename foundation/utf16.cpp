/*
 * Converts text between UTF-8 and UTF-16 with two Windows calls each way: one measures, one fills
 * a string of that size.
 */
#include "foundation/utf16.h"

#include <climits>
#include <windows.h>

namespace zx {

std::wstring utf8_to_wide(std::string_view text)
{
    // The Windows calls count in int and fail on length 0, so both cases return empty early.
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    // The explicit length keeps a terminator out of the count and lets embedded nulls convert.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), n);
    return out;
}

std::string wide_to_utf8(std::wstring_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    // CP_UTF8 requires the last two pointers to be null.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace zx
