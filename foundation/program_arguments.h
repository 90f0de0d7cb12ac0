// The program's command-line arguments as UTF-8, the program's own text. On
// Windows they are read again from the wide command line, as the C
// runtime's narrow argv holds only what the code page can spell; elsewhere
// argv is taken as it is. Made once at the top of main, before any thread.
#pragma once

#include <string>
#include <vector>

namespace zx {

class ProgramArgumentsC {
public:
    ProgramArgumentsC(int argc, char** argv);
    ProgramArgumentsC(const ProgramArgumentsC&) = delete;
    ProgramArgumentsC& operator=(const ProgramArgumentsC&) = delete;

    int count() const { return static_cast<int>(m_rPointers.size()) - 1; }
    // argv-shaped: count() texts, then a null.
    char** values() { return m_rPointers.data(); }

private:
    std::vector<std::string> m_rTexts;
    std::vector<char*> m_rPointers;
};

} // namespace zx
