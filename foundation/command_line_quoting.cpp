#include "foundation/command_line_quoting.h"

namespace zx {

// Quoted when it holds a blank or a quote or is empty; inside the quotes a
// run of backslashes is doubled where a quote follows it (an escaped quote,
// or the closing one), and left alone elsewhere.
void append_quoted_argument(std::wstring& line, std::wstring_view argument)
{
    if (!line.empty())
        line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace zx
