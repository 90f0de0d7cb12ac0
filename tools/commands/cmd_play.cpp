// `zorbanex play DOC [--music FILE] [--fullscreen] [--resolution WxH]
// [--from T] [--to T] [--loop] [--watch] [--frame-stats]`: plays a document
// (.dmo, or .json built in memory) from disk in the author's viewer
// (viewer/viewer.h), in a window or full screen at the given size (0 x 0,
// the default, is the layout size, as the player takes it), without the
// setup dialog. Escape or closing the window ends it.
//
// The sound library is fmod.so next to the program (a build), else in
// lib/zorbanex beside the program's folder (an install), else in the current
// folder; on Windows, where an install keeps it beside the program, fmod.dll
// there or in the current folder. Without it the document plays silently on the timer, after a
// warning. The music is --music, else the document's own file found as
// `render` finds it (toolkit/render/soundtrack.h), handed to the player whole; when none is
// found the playback runs on the timer; music shorter than the document
// hands over to the timer where it ends. Needs a display; without one it
// says so and points to `zorbanex render`.
//
// Opened from a desktop (a file manager or a menu entry starts it with no
// terminal on standard error, but with a display), whatever goes wrong is
// also shown in a message box, as the player shows its errors;
// ZORBANEX_MESSAGES=stderr keeps those on standard error.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include <CLI/CLI.hpp>

#include "classes/library.h"
#include "foundation/file_path.h"
#include "foundation/library_names.h"
#include "foundation/message_sink.h"
#include "gldevice/gl_device.h"
#include "player/player.h"
#include "shell/cursor.h"
#include "shell/display.h"
#include "shell/message_presenter.h"
#include "shell/setup_override.h"
#include "sound/sound_binding.h"
#include "toolkit/common/tool_platform.h"
#include "toolkit/render/render_options.h"
#include "toolkit/render/soundtrack.h"
#include "toolkit/render/time_text.h"
#include "toolkit/session/content_kind.h"
#include "toolkit/session/document_diagnosis.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"
#include "tools/commands/commands.h"
#include "viewer/keys.h"
#include "viewer/viewer.h"

namespace zx::tools {

namespace {

#ifndef _WIN32
// Relative to the program's folder; cmake/Install.cmake puts it there.
constexpr const char* INSTALLED_SOUND_LIBRARY = "../lib/zorbanex/fmod.so";
#endif

struct PlayArgsC {
    std::string m_sDocument;
    std::string m_sMusic;
    std::string m_sResolution;
    bool m_bFullScreen = false;
    viewer::ViewerOptionsC m_rViewer;
    bool m_bNoPrepare = false;
    bool m_bNoOverlay = false;
};

void warn(const std::string& text) { std::fprintf(stderr, "zorbanex play: %s\n", text.c_str()); }

// Nobody reads standard error: a file manager or a menu entry started us.
bool opened_from_desktop() { return !stderr_is_terminal() && display_named(); }

// Loads and binds the sound library; false (after a warning) when it cannot.
bool bind_sound(LibraryC& library)
{
    std::vector<std::string> places;
    const std::string folder = program_folder();
    if (!folder.empty()) {
        places.push_back(path_text(file_path(folder) / SOUND_LIBRARY_FILE));
#ifndef _WIN32
        places.push_back(path_text(file_path(folder) / INSTALLED_SOUND_LIBRARY));
#endif
    }
    // A path, so that the platform's library search is never asked.
    places.push_back(std::string("./") + SOUND_LIBRARY_FILE);
    std::string why;
    for (const std::string& place : places) {
        std::error_code ec;
        if (!std::filesystem::exists(file_path(place), ec))
            continue;
        if (!library.open_file(place)) {
            why = "cannot load \"" + place + "\": " + library.last_error();
            continue;
        }
        if (bind_sound_library([&library](const char* name) { return library.symbol(name); }))
            return true;
        why = "\"" + place + "\" lacks the sound calls";
        library.close();
    }
    if (why.empty()) {
#ifdef _WIN32
        why = std::string("no ") + SOUND_LIBRARY_FILE + " next to the program or in the current folder";
#else
        why = std::string("no ") + SOUND_LIBRARY_FILE + " next to the program, in " + INSTALLED_SOUND_LIBRARY +
              " or in the current folder";
#endif
    }
    warn("no sound library (" + why + "); playing silently on the timer");
    return false;
}

int play(const PlayArgsC& args, const ToolContextC& context)
{
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    if (!args.m_sResolution.empty()) {
        const auto size = parse_size(args.m_sResolution);
        if (!size)
            throw UsageErrorC("--resolution \"" + args.m_sResolution + "\": give WIDTHxHEIGHT");
        if (!args.m_bFullScreen)
            throw UsageErrorC("--resolution is the full-screen size: give --fullscreen too");
        fullWidth = size->first;
        fullHeight = size->second;
    }
    // A time that is no time is refused before anything opens; one that
    // names no marker is the viewer's to say, as after a reload.
    for (const auto& [name, text] :
         {std::pair{"--from", &args.m_rViewer.m_sFrom}, std::pair{"--to", &args.m_rViewer.m_sTo}})
        if (!text->empty() && !read_time_text(*text))
            throw UsageErrorC(time_text_complaint(name, *text));
    const DocumentSourceC source(args.m_sDocument);
    // Read before anything opens, so that a missing file is said at once.
    std::vector<uint8_t> fileBytes = read_file(args.m_sDocument);
    // What is plainly not a document is said before the display is asked.
    if (!source.is_json() && content_kind(fileBytes.data(), fileBytes.size()) != ContentKindE::DOCUMENT)
        throw InputErrorC(diagnose_document_bytes(args.m_sDocument, fileBytes));
    std::vector<uint8_t> music;
    if (!args.m_sMusic.empty())
        music = read_file(args.m_sMusic);
    if (!display_available())
        throw ToolErrorC("playing needs a display and none is available (DISPLAY / WAYLAND_DISPLAY); "
                         "`zorbanex render DOC -o FILE.mp4` makes a video without one");

    LibraryC library;
    // The binding points into the library: dropped before the library goes.
    struct UnbindC {
        ~UnbindC() { unbind_sound_library(); }
    } unbind;
    const bool sound = bind_sound(library);
    ToolSessionOptionsC sessionOptions;
    sessionOptions.m_rPluginFolders = context.plugin_folders();
    sessionOptions.m_bFullScreen = args.m_bFullScreen;
    ToolSessionC session(sessionOptions);
    PlayerC& player = session.player();
    player.set_resolution(fullWidth, fullHeight);
    const std::vector<uint8_t> document = source.from_file_bytes(std::move(fileBytes), session.registry());
    session.load(document, args.m_sDocument);

    if (music.empty() && !player.get_music_file_name().empty()) {
        const std::string found = find_music_file(args.m_sDocument, player.get_music_file_name());
        if (!found.empty())
            music = read_file(found);
        else
            warn("the document's music \"" + player.get_music_file_name() +
                 "\" was not found; playing on the timer (give --music FILE)");
    }
    if (!music.empty()) {
        if (music.size() > UINT32_MAX)
            throw ToolErrorC("the music is too large");
        player.set_music_data(music.data(), static_cast<uint32_t>(music.size()));
    }

    // Without the library every sound call fails; the warning above said why.
    MessagePresenterF previous;
    previous = set_message_presenter([&previous, sound](const MessageC& m) {
        if (!sound && m.m_sCaption == "FMOD Error")
            return;
        if (previous)
            previous(m);
        else
            std::fprintf(stderr, "%s: %s\n", m.m_sCaption.c_str(), m.m_sText.c_str());
    });
    GLDeviceC::set_surface_kind(GLSurfaceKindE::WINDOW);
    hide_cursor();
    viewer::ViewerOptionsC options = args.m_rViewer;
    options.m_bFullScreen = args.m_bFullScreen;
    options.m_bPrepare = !args.m_bNoPrepare;
    options.m_bOverlay = !args.m_bNoOverlay;
    options.m_rPluginFolders = context.plugin_folders();
    SoundSymbolLookupF lookup;
    if (sound)
        lookup = [&library](const char* name) { return library.symbol(name); };
    const int32_t result = viewer::run_viewer(player, source, options, lookup);
    show_cursor();
    set_message_presenter(previous);
    return result == 0 ? 0 : 1;
}

} // namespace

void add_play_command(CLI::App& app, ToolContextC& context)
{
    auto args = std::make_shared<PlayArgsC>();
    CLI::App* sub = app.add_subcommand(
        "play", "View a document in a window (Escape ends it): pause, seek, markers, loops, overlay, live reload");
    sub->add_option("DOC", args->m_sDocument, "Document to play: .dmo, or .json built in memory")
        ->type_name("FILE")
        ->required();
    sub->add_option("--music", args->m_sMusic,
                    "MP3 to play (default: the document's music, next to it, then by its bare name)")
        ->type_name("FILE");
    sub->add_flag("--fullscreen", args->m_bFullScreen, "Play full screen");
    sub->add_option("--resolution", args->m_sResolution,
                    "Full-screen size WIDTHxHEIGHT (default: the document's layout size)")
        ->type_name("WxH");
    sub->add_option("--from", args->m_rViewer.m_sFrom,
                    "Start here: seconds (1.5), a clock time (1:30.5, as the viewer shows it), ticks (4096T) or a "
                    "marker name")
        ->type_name(TIME_TEXT_VALUE);
    sub->add_option("--to", args->m_rViewer.m_sTo, "End before this, in the same forms as --from")
        ->type_name(TIME_TEXT_VALUE);
    sub->add_flag("--loop", args->m_rViewer.m_bLoop, "Repeat the --from / --to range");
    sub->add_flag("--watch", args->m_rViewer.m_bWatch,
                  "Read the document again whenever its file or a picture file its JSON reads changes, "
                  "keeping time and pause");
    sub->add_flag("--frame-stats", args->m_rViewer.m_bFrameStats,
                  "At the end, print the frame-time distribution (median, 99th percentile, max) and the "
                  "document times the slowest frames showed");
    sub->add_flag("--no-prepare", args->m_bNoPrepare,
                  "Do not make textures and buffers before the first frame (to measure what that saves)");
    sub->add_flag("--no-overlay", args->m_bNoOverlay, "Start with the overlay hidden (Tab shows it)");
    sub->footer(std::string(viewer::VIEWER_KEY_HELP) +
                "\nFrames are swapped in step with the display's refresh (adaptive vsync where the driver has "
                "it); ZORBANEX_VSYNC=0 swaps without waiting.");
    sub->callback([args, &context]() {
        const bool desktop = opened_from_desktop();
        if (desktop && !messages_to_stderr_only())
            install_message_presenter();
        context.m_iExitCode = run_command("play", [&]() {
            try {
                return play(*args, context);
            } catch (const std::exception& e) {
                if (desktop)
                    show_message("Load Error", e.what(), MessageIconE::ERROR);
                throw;
            }
        });
    });
}

} // namespace zx::tools
