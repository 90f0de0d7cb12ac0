/*
 * Turns the raw command line into a PlayerSwitchesC and supplies the texts that go with it.
 * Parsing prints nothing and does nothing else: it sets flags, or keeps an unknown argument in
 * m_oIgnored, whose text stray_argument_note() can turn into a message. The functions share no
 * state and can be called in any order. The switch names stand both in the parser's comparisons
 * and in the usage text, so a change to one needs the other.
 */
#include "shell/command_line.h"

#include <cctype>

#include "foundation/library_names.h"
#include "zorbanex_version.h"

namespace zx {

PlayerSwitchesC parse_player_switches(int argc, const char* const* argv)
{
    PlayerSwitchesC s;
    // argc counts the program name, so 3 means two arguments. This comes before any comparison, so
    // "--help /sd" is invalid too and shows no help.
    if (argc > 2) {
        s.m_bValid = false;
        return s;
    }
    // No argument leaves the defaults: valid, with no flag set. The null test matters because a
    // std::string cannot be built from a null pointer.
    if (argc < 2 || !argv[1])
        return s;
    std::string arg = argv[1];
    // tolower() is undefined for negative values other than EOF, which a plain char holding a
    // non-ASCII byte can be; hence the cast to unsigned char first.
    for (char& c : arg)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Whole strings are compared: "/SD" matches after lowering, "/sdx" does not. The last branch
    // stores argv[1] rather than the lowered copy, so the note repeats what was typed. An empty
    // argument also ends there, as an engaged but empty optional.
    if (arg == "/ed")
        s.m_bExportLibraries = true;
    else if (arg == "/em")
        s.m_bExportMedia = true;
    else if (arg == "/ea")
        s.m_bExportLibraries = s.m_bExportMedia = true;
    else if (arg == "/sd")
        s.m_bLibrariesFromDisk = true;
    else if (arg == "/sm")
        s.m_bMediaFromDisk = true;
    else if (arg == "/sa")
        s.m_bLibrariesFromDisk = s.m_bMediaFromDisk = true;
    else if (arg == "--help" || arg == "-h")
        s.m_bHelp = true;
    else if (arg == "--version")
        s.m_bVersion = true;
    else
        s.m_oIgnored = argv[1];
    return s;
}

namespace {

// The argument as a shell takes it back: quoted unless it is plain.
std::string shell_word(const std::string& text)
{
    // An empty text counts as not plain, since unquoted it would vanish from the command; it
    // becomes ''.
    const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_-+=.,/:@%") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each apostrophe closes the quote, adds an
    // escaped one and reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string stray_argument_note(const std::string& argument)
{
    // Something that looks like an option names no file to play.
    const std::string file = !argument.empty() && argument[0] == '-' ? "FILE" : shell_word(argument);
    // The argument appears twice: as typed in the message, and as a shell word in the suggested
    // command, so that "my demo.dmo" can be pasted as 'my demo.dmo'.
    return "zorbanex-player: \"" + argument +
           "\" is not one of its switches (see --help) and is ignored; playing the demo the program carries. "
           "To play a document file: zorbanex play " +
           file + "\n";
}

const char* player_usage()
{
    // Adjacent literals join at compile time, so both ZX_ macros must expand to string literals.
    // The result has static storage and is not to be freed.
    return "Usage: zorbanex-player [SWITCH]\n"
           "Plays the demo it carries: a setup dialog (full screen or window, screen size), then the demo\n"
           "with its music. Escape ends it.\n"
           "\n"
           "At most one switch (any case):\n"
           "  /ed   write the libraries fmod" ZX_LIBRARY_SUFFIX " and zug" ZX_LIBRARY_SUFFIX " next to the program, then exit\n"
           "  /em   write the demo (demo.dmo) and its music (music.mp3) next to the program, then exit\n"
           "  /ea   write all four, then exit\n"
           "  /sd   play with the libraries fmod" ZX_LIBRARY_SUFFIX " and zug" ZX_LIBRARY_SUFFIX " of the current folder\n"
           "  /sm   play demo.dmo and music.mp3 of the current folder\n"
           "  /sa   both\n"
           "  --help, -h   this text\n"
           "  --version    the program's version (" ZX_VERSION_TEXT ")\n"
           "Any other argument is named on standard error and ignored: the demo inside plays. To play\n"
           "a document file: zorbanex play FILE.\n"
           "\n"
           "Environment:\n"
           "  ZORBANEX_SETUP=window | fullscreen | fullscreen:N   answer the setup dialog (N: size 0-8)\n"
           "  ZORBANEX_MESSAGES=stderr   messages on standard error instead of message boxes\n"
           "  ZORBANEX_SOUND_TRACE=FILE  append the sound library's calls to FILE\n"
           "  ZORBANEX_DEBUG=1           debug texts on standard error\n"
           "  ZORBANEX_VSYNC=0           swap frames without waiting for the display's refresh (by\n"
           "                             default they wait: adaptive vsync where the driver has it)\n"
           "\n"
           "Exit codes: 0, 1 (bad switch, export or library failure), 2 (the setup dialog could not\n"
           "open: no window or no OpenGL context), 3 (player failed to initialize), 10 (demo or music\n"
           "failed to load), 255 (playback could not start: no window or OpenGL context for the demo).\n"
           "\n"
           "Without a display, 'zorbanex render' draws a demo to a video instead.\n";
}

const char* player_version() { return "zorbanex-player " ZX_VERSION_TEXT "\n"; }

std::string program_folder(const char* argv0)
{
    const std::string path = argv0 ? argv0 : "";
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    // The + 1 keeps the separator, so a file name can be appended directly: "/opt/zx/player" gives
    // "/opt/zx/", "player" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace zx
