// The platform-free half of the test programs: the files the output goes
// to, waiting, and running to the end.
#include "tests/support/test_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "foundation/file_path.h"

namespace zxtest {
namespace {

// Reads in binary, so "\r\n" survives until plain_lines handles it. A file that cannot be opened
// reads as an empty string.
std::string read_text(const std::string& path)
{
    std::ifstream in(zx::file_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Outside the program's folder, whose files some tests count.
std::string scratch_path(const char* suffix)
{
    // The counter tells apart the files of one process, even when threads ask at once; the process
    // id tells apart processes.
    static std::atomic<int> s_iCount{0};
    return zx::path_text(std::filesystem::temp_directory_path() /
                         ("zx_program_" + std::to_string(process_id()) + "_" + std::to_string(++s_iCount) + suffix));
}

} // namespace

ProgramC::~ProgramC()
{
    // The program is ended first, so that it no longer writes to the files being removed. The
    // error_code overloads keep a failed removal from throwing out of the destructor.
    end();
    std::error_code ec;
    std::filesystem::remove(zx::file_path(m_sOutputPath), ec);
    if (!m_sErrorPath.empty())
        std::filesystem::remove(zx::file_path(m_sErrorPath), ec);
}

void ProgramC::prepare_files(bool joinError)
{
    if (m_sOutputPath.empty())
        m_sOutputPath = scratch_path(".out");
    if (joinError) {
        std::error_code ec;
        if (!m_sErrorPath.empty())
            std::filesystem::remove(zx::file_path(m_sErrorPath), ec);
        // An empty path makes error() return nothing, instead of text left by an earlier start
        // that kept the streams apart.
        m_sErrorPath.clear();
    } else if (m_sErrorPath.empty()) {
        m_sErrorPath = scratch_path(".err");
    }
}

// Polls running(), which also stores the exit status. That check comes before the deadline, so a
// program already finished gives its status even with a limit of 0.
int ProgramC::wait(double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the program did not end within " << seconds << " s; output:\n" << output();
            end();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_iStatus;
}

std::string ProgramC::output() const { return read_text(m_sOutputPath); }
std::string ProgramC::error() const { return m_sErrorPath.empty() ? std::string() : read_text(m_sErrorPath); }

std::string plain_lines(std::string text)
{
#ifdef _WIN32
    // Erasing the "\r" leaves `at` on the "\n": in "a\r\nb" the match is at 1, the text becomes
    // "a\nb" and the search goes on from there. A lone "\r" is kept.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
#endif
    return text;
}

ProgramResultC run_program(const std::vector<std::string>& argv, const ProgramOptionsC& options, double seconds)
{
    ProgramResultC result;
    const auto start = std::chrono::steady_clock::now();
    ProgramC program;
    // A program that did not start leaves the defaults: status -1, no output and 0 seconds.
    if (!program.start(argv, options))
        return result;
    result.m_iStatus = program.wait(seconds);
    result.m_f64Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.m_sOutput = program.output();
    result.m_sError = program.error();
    return result;
}

} // namespace zxtest
