// Windows back end of ProgramArgumentsC: CommandLineToArgvW on the wide
// command line, each argument converted to UTF-8. Should that fail, the C
// runtime's argv is kept.
#include "foundation/program_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "foundation/utf16.h"

namespace zx {

ProgramArgumentsC::ProgramArgumentsC(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i)
            m_rTexts.push_back(wide_to_utf8(wide[i]));
        LocalFree(wide);
        for (std::string& text : m_rTexts)
            m_rPointers.push_back(text.data());
    } else {
        for (int i = 0; i < argc; ++i)
            m_rPointers.push_back(argv[i]);
    }
    m_rPointers.push_back(nullptr);
}

} // namespace zx
