// Programs the tests start: the toolbox, the player, fixture makers. The
// same calls on Linux and Windows (one back end each: test_program_posix.cpp,
// test_program_win32.cpp), with arguments as a list, so nothing goes through
// a shell and no quoting differs between the two.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zxtest {

struct ProgramOptionsC {
    std::string m_sFolder;      // working folder; empty for the test's own
    // Variables set (a value) or removed (no value) for the program only.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_rEnvironment;
    std::string m_sInputPath;   // file on standard input; empty for none
    bool m_bJoinError = false;  // standard error into the output
};

// A program started in the background. Its output goes to files, so a
// program that writes much never blocks on a full pipe.
class ProgramC {
public:
    ProgramC() = default;
    ~ProgramC(); // ends a program still running
    ProgramC(const ProgramC&) = delete;
    ProgramC& operator=(const ProgramC&) = delete;

    // argv[0] is a path, or a name looked up through PATH. False (and a test
    // failure) when it cannot be started.
    bool start(const std::vector<std::string>& argv, const ProgramOptionsC& options = {});

    bool running();
    // Its exit status; -1 (and a test failure) when it did not end within
    // `seconds` and was ended.
    int wait(double seconds);
    void end(); // ends it at once
    // The process id, for tools that look windows up by process.
    long id() const { return m_iId; }

    std::string output() const;
    std::string error() const;

private:
    // Names the files the output goes to (kept between starts).
    void prepare_files(bool joinError);

    long m_iId = -1;
    void* m_pHandle = nullptr; // the process handle on Windows
    bool m_bEnded = true;
    int m_iStatus = -1;
    std::string m_sOutputPath;
    std::string m_sErrorPath;
};

struct ProgramResultC {
    int m_iStatus = -1;   // exit status; -1 when it could not start or was ended
    std::string m_sOutput;
    std::string m_sError; // empty when joined with the output
    double m_f64Seconds = 0.0;
};

// Runs a program to its end (at most `seconds`, then it is ended).
ProgramResultC run_program(const std::vector<std::string>& argv, const ProgramOptionsC& options = {},
                           double seconds = 300.0);

// A program's file name: "name" on Linux, "name.exe" on Windows.
std::string program_file(const std::string& name);

// A program's text output with its line ends as on Linux: on Windows,
// whose text streams end lines in "\r\n", those become "\n"; elsewhere
// the text is left as it is.
std::string plain_lines(std::string text);

// Sets (a value) or removes (no value) a variable of the test process.
void set_environment(const std::string& name, const std::optional<std::string>& value);

// This process's id, for names of scratch files that parallel runs share.
long process_id();

} // namespace zxtest
