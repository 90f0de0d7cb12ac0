// ChildProcessC on Windows, against a small child program: arguments pass
// through the command line unchanged however they are spelt, the input pipe
// carries every byte and then ends, exit codes come back, and a program
// that is not there is told apart from other failures.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/utf16.h"
#include "toolkit/common/tool_platform.h"
#include "toolkit/render/child_process.h"

using zx::tools::ChildProcessC;

namespace {

constexpr const char* CHILD_NAME = "zx_win32_test_child"; // beside the test program
const std::string CHILD = zx::tools::program_folder() + "\\" + CHILD_NAME + ".exe";

std::string temp_name(const std::string& stem)
{
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    return zx::wide_to_utf8(folder) + stem + "-" + std::to_string(GetCurrentProcessId());
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// PATH set for the life of the object, then put back.
class PathC {
public:
    explicit PathC(const std::wstring& value)
    {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(L"PATH", old, 32768);
        m_bHad = n > 0 && n < 32768;
        m_sOld.assign(old, m_bHad ? n : 0);
        SetEnvironmentVariableW(L"PATH", value.c_str());
    }
    ~PathC() { SetEnvironmentVariableW(L"PATH", m_bHad ? m_sOld.c_str() : nullptr); }

private:
    std::wstring m_sOld;
    bool m_bHad = false;
};

// Rule: what the child reads back is what was given, blanks, quotes, runs
// of backslashes (before a quote, at the end, alone), empty texts and text
// outside any code page included; every byte written reaches its input,
// which then ends.
TEST(ChildProcessWin32Test, ArgumentsAndInputArriveUnchanged)
{
    const std::vector<std::string> arguments = {
        "plain",
        "two words",
        "",
        "tab\there",
        "quote\"inside",
        "\"",
        "\"\"",
        "ends in a backslash\\",
        "C:\\folder with blanks\\",
        "\\\\server\\share",
        "a\\\\\"b",
        "back\\\"slash quote",
        "line\nbreak",
        "\xC3\x84rger_\xE6\x96\x87\xE5\xAD\x97.dmo",
        "-vf",
        "vflip",
    };
    const std::string out = temp_name("zx-child-echo");
    std::vector<std::string> argv = {CHILD, "echo", out, "7"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcessC child;
    ASSERT_TRUE(child.start(argv)) << child.error();
    EXPECT_TRUE(child.is_running());
    // More than the pipe holds, so that writes wait for the child to read.
    const std::vector<char> frame(3 * 1024 * 1024 + 17, 'x');
    EXPECT_TRUE(child.write(frame.data(), frame.size()));
    EXPECT_EQ(child.finish(), 7);
    EXPECT_FALSE(child.is_running());

    const std::string report = read_all(out);
    DeleteFileW(zx::utf8_to_wide(out).c_str());
    std::vector<std::string> seen;
    size_t start = 0;
    for (size_t nul = report.find('\0'); nul != std::string::npos; nul = report.find('\0', start)) {
        seen.push_back(report.substr(start, nul - start));
        start = nul + 1;
    }
    EXPECT_EQ(seen, arguments);
    EXPECT_EQ(report.substr(start), std::to_string(frame.size())) << "bytes the child read";
}

// Rule: the exit code comes back as it is, also above 255.
TEST(ChildProcessWin32Test, ExitCodeComesBack)
{
    for (const int code : {0, 1, 2, 255, 1000}) {
        ChildProcessC child;
        ASSERT_TRUE(child.start({CHILD, "quit", std::to_string(code)})) << child.error();
        EXPECT_EQ(child.finish(), code);
        EXPECT_EQ(child.finish(), -1) << "nothing runs any more";
    }
}

// Rule: a child that stopped reading makes write() answer false instead of
// waiting for ever.
TEST(ChildProcessWin32Test, WriteFailsWhenTheChildIsGone)
{
    ChildProcessC child;
    ASSERT_TRUE(child.start({CHILD, "quit", "9"})) << child.error();
    const std::vector<char> frame(8 * 1024 * 1024, 'x');
    EXPECT_FALSE(child.write(frame.data(), frame.size()));
    EXPECT_EQ(child.finish(), 9);
}

// Rule: a bare name is found beside the program and then along PATH
// (quoted folders too), ".exe" added; a program found nowhere is "not
// found", as on Linux, so the toolbox can say what to install.
TEST(ChildProcessWin32Test, LooksBesideTheProgramThenAlongPath)
{
    {
        const PathC path(L"");
        ChildProcessC child;
        ASSERT_TRUE(child.start({CHILD_NAME, "quit", "3"})) << child.error();
        EXPECT_EQ(child.finish(), 3);
    }

    const std::wstring folder = zx::utf8_to_wide(temp_name("zx child path"));
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\zx-path-child.exe";
    ASSERT_TRUE(CopyFileW(zx::utf8_to_wide(CHILD).c_str(), copy.c_str(), FALSE));
    {
        const PathC path(L"C:\\nowhere;\"" + folder + L"\";");
        ChildProcessC child;
        ASSERT_TRUE(child.start({"zx-path-child", "quit", "4"})) << child.error();
        EXPECT_EQ(child.finish(), 4);
        ASSERT_TRUE(child.start({"zx-path-child.exe", "quit", "5"})) << child.error();
        EXPECT_EQ(child.finish(), 5);
    }
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());

    for (const std::string name : {"zx-no-such-program", "C:\\nowhere\\zx-no-such-program.exe"}) {
        ChildProcessC child;
        EXPECT_FALSE(child.start({name, "-version"}));
        EXPECT_TRUE(child.not_found()) << name;
        EXPECT_EQ(child.error().rfind("cannot start " + name + ": ", 0), 0u) << child.error();
        EXPECT_FALSE(child.is_running());
        EXPECT_EQ(child.finish(), -1);
    }
    ChildProcessC child;
    EXPECT_FALSE(child.start({}));
    EXPECT_FALSE(child.not_found());
    EXPECT_EQ(child.error(), "no program given");
}

} // namespace
