// The `zorbanex` command line as a person meets it: parsing with the
// parser's errors turned into one sentence that names the word that was
// wrong (an unknown subcommand lists the subcommands), the exit status of
// every failure (toolkit/common/tool_error.h), and that table in the --help
// of the program and of each subcommand. Main thread.
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
} // namespace CLI

namespace zx::tools {

// Appends the exit-status table to the help of the program and of every
// subcommand added so far.
void add_exit_status_help(CLI::App& app);

// Parses and runs the chosen subcommand. Returns 0 after a successful parse
// (the subcommand stores its own exit code) or after --help and --version,
// EXIT_USAGE after printing what was wrong on standard error.
int parse_command_line(CLI::App& app, int argc, const char* const* argv);

// The text printed for a parse error: "zorbanex[ <sub>]: <what was
// wrong>\n" and a line pointing to --help.
std::string usage_error_text(const CLI::App& app, const CLI::ParseError& error);

} // namespace zx::tools
