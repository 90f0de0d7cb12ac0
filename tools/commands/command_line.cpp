// The `zorbanex` command line: see command_line.h. The parser reports what it
// found in texts of its own ("A subcommand is required" for a misspelt
// subcommand); the words a person typed are taken from what it left over
// and from the options it knows, so that the message can quote them.
#include "tools/commands/command_line.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "toolkit/common/tool_error.h"

namespace zx::tools {

namespace {

std::string in_quotes(const std::string& word) { return "\"" + word + "\""; }

bool is_option_word(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string subcommand_list(const CLI::App& app)
{
    std::string list;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        list += (list.empty() ? "" : ", ") + sub->get_name();
    return list;
}

// The option an error text begins with ("--at: ...", "Could not convert:
// --at = x"), looked up in the subcommand (or the program) it belongs to.
const CLI::Option* option_named(const CLI::App& app, const std::string& name)
{
    return name.empty() ? nullptr : app.get_option_no_throw(name);
}

std::string value_form(const CLI::Option* option)
{
    std::string form = option ? option->get_type_name() : std::string();
    return form.empty() ? "a value" : form;
}

std::string left_over_words(const std::vector<std::string>& words)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == words.size() ? " and " : ", ")) + in_quotes(words[i]);
    return text;
}

// Words the parser did not take, on a subcommand's line or the program's.
std::string extras_text(const std::vector<std::string>& words)
{
    std::vector<std::string> options;
    std::vector<std::string> others;
    for (const std::string& word : words)
        (is_option_word(word) ? options : others).push_back(word);
    std::string text;
    if (!options.empty())
        text = (options.size() == 1 ? "unknown option " : "unknown options ") + left_over_words(options);
    if (!others.empty())
        text += (text.empty() ? "" : "; ") +
                std::string(others.size() == 1 ? "unexpected argument " : "unexpected arguments ") +
                left_over_words(others);
    return text;
}

// The first required option or argument the user left out.
std::string missing_text(const CLI::App& app)
{
    for (const CLI::Option* option : app.get_options()) {
        if (!option->get_required() || option->count() > 0)
            continue;
        if (option->get_positional())
            return "missing " + option->get_name() + " (" + value_form(option) + ")";
        return "missing " + option->get_name(false, true) + " " + value_form(option);
    }
    return "";
}

// "Could not convert: --at = abc" → --at, abc.
bool split_conversion(const std::string& what, std::string& name, std::string& value)
{
    const std::string lead = "Could not convert: ";
    const size_t equals = what.find(" = ");
    if (what.rfind(lead, 0) != 0 || equals == std::string::npos)
        return false;
    name = what.substr(lead.size(), equals - lead.size());
    value = what.substr(equals + 3);
    return true;
}

std::string sentence(const CLI::App& app, const CLI::App* sub, const CLI::ParseError& error)
{
    const std::vector<std::string> left = app.remaining(true);
    if (!sub) {
        for (const std::string& word : left)
            if (!is_option_word(word))
                return "unknown subcommand " + in_quotes(word) + "; the subcommands are " + subcommand_list(app);
        if (!left.empty())
            return extras_text(left);
        if (dynamic_cast<const CLI::RequiredError*>(&error))
            return "no subcommand given; the subcommands are " + subcommand_list(app);
    }
    const CLI::App& scope = sub ? *sub : app;
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) && !left.empty())
        return extras_text(left);
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        const std::string missing = missing_text(scope);
        if (!missing.empty())
            return missing;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // "--at: 1 required INT missing"
        const CLI::Option* option = option_named(scope, what.substr(0, what.find(':')));
        if (option)
            return option->get_name(false, true) + " needs a value: " + value_form(option);
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        std::string name, value;
        if (split_conversion(what, name, value)) {
            const CLI::Option* option = option_named(scope, name);
            return name + " " + in_quotes(value) + ": expected " + value_form(option);
        }
    }
    return what;
}

} // namespace

void add_exit_status_help(CLI::App& app)
{
    const auto append = [](CLI::App& to) {
        const std::string footer = to.get_footer();
        to.footer(footer + (footer.empty() ? "" : "\n") + EXIT_STATUS_HELP);
    };
    append(app);
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        append(*sub);
}

std::string usage_error_text(const CLI::App& app, const CLI::ParseError& error)
{
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    const CLI::App* sub = chosen.empty() ? nullptr : chosen.front();
    const std::string command = app.get_name() + (sub ? " " + sub->get_name() : std::string());
    return command + ": " + sentence(app, sub, error) + "\nRun '" + command + " --help' for more.\n";
}

int parse_command_line(CLI::App& app, int argc, const char* const* argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // --help and --version.
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        std::fputs(usage_error_text(app, error).c_str(), stderr);
        return EXIT_USAGE;
    }
    return 0;
}

} // namespace zx::tools
