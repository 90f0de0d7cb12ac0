// POSIX back end of ProgramArgumentsC: argv is already the program's text.
#include "foundation/program_arguments.h"

namespace zx {

ProgramArgumentsC::ProgramArgumentsC(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        m_rPointers.push_back(argv[i]);
    m_rPointers.push_back(nullptr);
}

} // namespace zx
