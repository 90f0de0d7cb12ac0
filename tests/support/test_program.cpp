// The platform-free half of the test programs: running to the end and
// reading what a program wrote.
#include "tests/support/test_program.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace zxtest {
namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string ProgramC::output() const { return read_text(m_sOutputPath); }
std::string ProgramC::error() const { return m_sErrorPath.empty() ? std::string() : read_text(m_sErrorPath); }

ProgramResultC run_program(const std::vector<std::string>& argv, const ProgramOptionsC& options, double seconds)
{
    ProgramResultC result;
    const auto start = std::chrono::steady_clock::now();
    ProgramC program;
    if (!program.start(argv, options))
        return result;
    result.m_iStatus = program.wait(seconds);
    result.m_f64Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.m_sOutput = program.output();
    result.m_sError = program.error();
    return result;
}

} // namespace zxtest
