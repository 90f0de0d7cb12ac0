// The failures the toolbox reports to the user, and the exit status each one
// ends the program with. A command throws one of these with the whole text
// to print; the program's frame prints "zorbanex <command>: <text>" and exits
// with the error's status. Scripts rely on the statuses:
//
//   0  success
//   1  the work failed: a file could not be read or written, drawing,
//      encoding or playback failed (ToolErrorC)
//   2  the command line is wrong: an unknown subcommand or option, a missing
//      or malformed value (UsageErrorC, and the parser's own errors)
//   3  an input cannot be used as what it was given for: a document that is
//      empty, not a document, cut short or needs a class no plug-in
//      provides, a JSON description with errors, music that does not decode
//      (InputErrorC)
#pragma once

#include <stdexcept>

namespace zx::tools {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_BAD_INPUT = 3;

// The table above as the programs' --help shows it.
constexpr const char* EXIT_STATUS_HELP =
    "Exit status:\n"
    "  0  success\n"
    "  1  the work failed: a file could not be read or written, drawing, encoding or playback failed\n"
    "  2  the command line is wrong: an unknown subcommand or option, a missing or malformed value\n"
    "  3  an input cannot be used: a document that is empty, not a document, cut short or needs a class\n"
    "     no plug-in provides, a JSON description with errors, music that does not decode\n";

class ToolErrorC : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual int exit_code() const { return EXIT_FAILED; }
};

class UsageErrorC : public ToolErrorC {
public:
    using ToolErrorC::ToolErrorC;
    int exit_code() const override { return EXIT_USAGE; }
};

class InputErrorC : public ToolErrorC {
public:
    using ToolErrorC::ToolErrorC;
    int exit_code() const override { return EXIT_BAD_INPUT; }
};

} // namespace zx::tools
