// The player program's entry point: one optional switch, the setup dialog,
// the loading window while the sound library, the built-in classes, the
// effect library and the document are brought in, then playback with the
// mouse cursor hidden. Every failure on this road is fatal: a "Fatal Error"
// box and a fixed exit code. Main thread, plus the loading worker.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/library.h"
#include "classes/plugin_api.h"
#include "foundation/message_sink.h"
#include "foundation/program_arguments.h"
#include "gldevice/gl_device.h"
#include "player/player.h"
#include "player/player_startup.h"
#include "resources/dib_picture.h"
#include "resources/ppm_picture.h"
#include "resources/resources.h"
#include "shell/command_line.h"
#include "shell/cursor.h"
#include "shell/display.h"
#include "shell/fatal_error.h"
#include "shell/loading_window.h"
#include "shell/message_presenter.h"
#include "shell/resource_export.h"
#include "shell/setup_dialog.h"
#include "shell/setup_override.h"
#include "sound/sound_binding.h"

namespace {

// Libraries stay loaded for the life of the process, as mapped libraries
// always did; the player's objects are gone before the process ends.
zx::LibraryC g_rSoundLibrary;
zx::LibraryC g_rEffectLibrary;
std::vector<uint8_t> g_rMusicFile;

void export_or_die(const char* type, const char* name, const std::string& folder, const char* fileName,
                   const char* reportName)
{
    if (!zx::export_resource(type, name, folder, fileName))
        zx::fatal_error(std::string(reportName) + " failed to be exported.", zx::EXIT_FATAL_START);
}

bool open_library(zx::LibraryC& lib, bool fromDisk, const char* fileName, const char* resourceName)
{
    if (fromDisk)
        return lib.open_file(fileName);
    const auto res = zx::find_resource(zx::RES_TYPE_LIBRARY, resourceName);
    return res && lib.open_memory(res->m_pData, res->m_uiSize, fileName);
}

// A failure of the load road: the text and exit code fatal_error shows once
// the loading window is gone.
struct LoadFailureC {
    std::string m_sText;
    int m_iCode = 0;
};

int32_t fail(LoadFailureC& failure, std::string text, int code)
{
    failure.m_sText = std::move(text);
    failure.m_iCode = code;
    return code;
}

// The production's title and the dialogs' picture, from the resources. The
// picture may point into m_rPictureRgb: filled in place, never moved.
struct LookC {
    std::string m_sTitle = "kestrune";
    zx::DialogPictureC m_rPicture;
    std::vector<uint8_t> m_rPictureRgb;
};

// The steps of main, in their order.

// The one switch; more than one argument is fatal.
zx::PlayerSwitchesC read_switches(int argc, char** argv)
{
    const zx::PlayerSwitchesC sw = zx::parse_player_switches(argc, argv);
    if (!sw.m_bValid)
        zx::fatal_error("Invalid command-line parameters.", zx::EXIT_FATAL_START);
    if (sw.m_oIgnored)
        std::fputs(zx::stray_argument_note(*sw.m_oIgnored).c_str(), stderr);
    return sw;
}

// "/ed", "/em", "/ea": the libraries, then the document and the music,
// written next to the program; the first failure is fatal.
void export_embedded_files(const zx::PlayerSwitchesC& sw, const char* programPath)
{
    const std::string folder = zx::program_folder(programPath);
    if (sw.m_bExportLibraries) {
        export_or_die(zx::RES_TYPE_LIBRARY, zx::RES_SOUND_LIBRARY, folder, zx::SOUND_LIBRARY_FILE,
                      zx::SOUND_LIBRARY_FILE);
        export_or_die(zx::RES_TYPE_LIBRARY, zx::RES_EFFECT_LIBRARY, folder, zx::EFFECT_LIBRARY_FILE,
                      zx::EFFECT_LIBRARY_FILE);
    }
    if (sw.m_bExportMedia) {
        export_or_die(zx::RES_TYPE_DOCUMENT, zx::RES_DOCUMENT, folder, zx::DOCUMENT_FILE, "demo");
        export_or_die(zx::RES_TYPE_MUSIC, zx::RES_MUSIC, folder, zx::MUSIC_FILE, "music");
    }
}

// False, after saying what to do instead, when there is no display.
bool claim_display()
{
    if (!zx::display_available()) {
        std::fprintf(stderr,
                     "zorbanex-player: no display. The player needs a display to show the demo; "
                     "without one, 'zorbanex render DOC -o demo.mp4 --music MUSIC' renders it to a "
                     "video (export the demo with '/ea' first).\n");
        return false;
    }
    zx::hold_display();
    // The display was there a moment ago: a window that cannot open now is an
    // error to report, not a reason to play to nobody.
    GLDeviceC::set_surface_kind(GLSurfaceKindE::WINDOW);
    return true;
}

void read_look(LookC& look)
{
    if (const auto t = zx::find_resource(zx::RES_TYPE_TEXT, zx::RES_TITLE); t && t->m_uiSize > 0)
        look.m_sTitle.assign(reinterpret_cast<const char*>(t->m_pData), std::min<size_t>(t->m_uiSize, 255));
    // A Windows player carries the picture as a bitmap, a Linux one as a PPM.
    if (const auto p = zx::find_resource(zx::RES_TYPE_BITMAP, zx::RES_DIALOG_PICTURE)) {
        look.m_rPicture = zx::picture_from_ppm(p->m_pData, p->m_uiSize);
        if (!look.m_rPicture.usable())
            look.m_rPicture = zx::picture_from_dib(p->m_pData, p->m_uiSize, look.m_rPictureRgb);
    }
}

// The setup the environment gives, else the dialog's; fatal when the dialog
// cannot open.
zx::SetupResultC ask_setup(const LookC& look)
{
    zx::SetupResultC setup;
    if (!zx::setup_from_environment(&setup)) {
        zx::SetupDialogOptionsC options;
        options.m_sTitle = look.m_sTitle;
        options.m_rPicture = look.m_rPicture;
        setup = zx::setup_dialog(options);
    }
    if (setup.m_i32Result == zx::DIALOG_FAILED)
        zx::fatal_error("The setup dialog could not be opened (" + setup.m_sError + ").", zx::EXIT_FATAL_DIALOG);
    return setup;
}

// The sound library, bound, then the effect library's entry points; none
// after a failure, which is noted.
std::optional<zx::EmbeddedLibraryC> bring_in_libraries(const zx::PlayerSwitchesC& sw, LoadFailureC& failure)
{
    if (!open_library(g_rSoundLibrary, sw.m_bLibrariesFromDisk, zx::SOUND_LIBRARY_FILE, zx::RES_SOUND_LIBRARY)) {
        fail(failure, std::string(zx::SOUND_LIBRARY_FILE) + " failed to be loaded.", zx::EXIT_FATAL_START);
        return std::nullopt;
    }
    if (!zx::bind_sound_library([](const char* name) { return g_rSoundLibrary.symbol(name); })) {
        fail(failure, std::string(zx::SOUND_LIBRARY_FILE) + " failed to be initialized.", zx::EXIT_FATAL_START);
        return std::nullopt;
    }
    // The descriptor getter and the count are taken by their names: an ELF
    // library has no export positions, and a DLL's follow its linker's order
    // of names, not the order of the entry points.
    zx::EmbeddedLibraryC effects;
    if (open_library(g_rEffectLibrary, sw.m_bLibrariesFromDisk, zx::EFFECT_LIBRARY_FILE, zx::RES_EFFECT_LIBRARY)) {
        effects.m_fCount = reinterpret_cast<PluginCountF>(g_rEffectLibrary.symbol(PLUGIN_PLAIN_COUNT));
        effects.m_fClass = reinterpret_cast<PluginClassDescF>(g_rEffectLibrary.symbol(PLUGIN_PLAIN_CLASSDESC));
    }
    if (!effects.m_fCount || !effects.m_fClass) {
        fail(failure, std::string(zx::EFFECT_LIBRARY_FILE) + " failed to be loaded.", zx::EXIT_FATAL_START);
        return std::nullopt;
    }
    return effects;
}

// The classes of the "plugins" folder, the built-in ones and the effect
// library's, and init (player/player_startup.h). The sound library comes
// between the folder scan and the effect library, so that their failures
// come in that order.
int32_t start(PlayerC& player, const zx::PlayerSwitchesC& sw, const zx::SetupResultC& setup,
              LoadFailureC& failure)
{
    zx::PlayerStartupC startup;
    startup.m_fScanPluginFolders = [](ClassRegistryC& registry) { registry.load_plugins("plugins"); };
    startup.m_fEmbeddedLibrary = [&sw, &failure]() { return bring_in_libraries(sw, failure); };
    startup.m_bFullScreen = setup.m_bFullscreen;
    switch (zx::start_player(player, startup)) {
    case zx::StartupResultE::STARTED:
        return 0;
    case zx::StartupResultE::NO_EMBEDDED_LIBRARY:
        return failure.m_iCode;
    case zx::StartupResultE::INIT_FAILED:
        break;
    }
    return fail(failure, "Player failed to initialize.", zx::EXIT_FATAL_PLAYER);
}

// The full-screen size of the dialog's choice, and the loading window's
// progress.
void hand_over_settings(PlayerC& player, const zx::SetupResultC& setup, const zx::ProgressF& progress)
{
    player.set_resolution(640, 480);
    if (setup.m_i32Resolution >= 0 && setup.m_i32Resolution <= 8) {
        const zx::ResolutionC r = zx::resolution_for_index(setup.m_i32Resolution);
        player.set_resolution(r.m_i32Width, r.m_i32Height);
    }
    static zx::ProgressF s_fProgress;
    s_fProgress = progress;
    player.set_progress_callback([](float p) { s_fProgress(p); });
}

// The music and the document: the disk files with "/sm" and "/sa", else the
// embedded ones.
int32_t load_media(PlayerC& player, const zx::PlayerSwitchesC& sw, LoadFailureC& failure)
{
    int32_t status = 0;
    if (sw.m_bMediaFromDisk) {
        if (!zx::read_whole_file(zx::MUSIC_FILE, g_rMusicFile))
            return fail(failure, "loading music failed.", zx::EXIT_FATAL_MEDIA);
        // An empty file is still the music given: none, not the document's
        // music name from disk. An empty vector may have no data pointer at
        // all.
        static const uint8_t s_rNoMusic[1] = {0};
        player.set_music_data(g_rMusicFile.empty() ? s_rNoMusic : g_rMusicFile.data(),
                              static_cast<uint32_t>(g_rMusicFile.size()));
        status = player.load_document(zx::DOCUMENT_FILE);
    } else {
        if (const auto music = zx::find_resource(zx::RES_TYPE_MUSIC, zx::RES_MUSIC))
            player.set_music_data(music->m_pData, static_cast<uint32_t>(music->m_uiSize));
        const auto doc = zx::find_resource(zx::RES_TYPE_DOCUMENT, zx::RES_DOCUMENT);
        status = doc ? player.load_document_memory(doc->m_pData, static_cast<uint32_t>(doc->m_uiSize))
                     : player.load_document_memory(nullptr, 0);
    }
    if (status != 0)
        return fail(failure, "loading demo failed.", zx::EXIT_FATAL_MEDIA);
    return 0;
}

// The player, started and loaded behind the loading window; any failure is
// fatal once the window is gone.
std::unique_ptr<PlayerC> load_player(const zx::PlayerSwitchesC& sw, const zx::SetupResultC& setup,
                                     const LookC& look)
{
    std::unique_ptr<PlayerC> player;
    LoadFailureC failure;
    zx::run_with_loading_window(look.m_sTitle, look.m_rPicture, [&](const zx::ProgressF& progress) -> int32_t {
        player = std::make_unique<PlayerC>();
        if (const int32_t code = start(*player, sw, setup, failure); code != 0)
            return code;
        hand_over_settings(*player, setup, progress);
        return load_media(*player, sw, failure);
    });
    if (failure.m_iCode != 0)
        zx::fatal_error(failure.m_sText, failure.m_iCode);
    return player;
}

// Plays with the mouse cursor hidden; the player is gone before the result
// is returned.
int32_t play(std::unique_ptr<PlayerC> player)
{
    zx::hide_cursor();
    const int32_t result = player->run();
    zx::show_cursor();
    player.reset();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    zx::ProgramArgumentsC arguments(argc, argv);
    argc = arguments.count();
    argv = arguments.values();
    if (!zx::messages_to_stderr_only())
        zx::install_message_presenter();
    const zx::PlayerSwitchesC sw = read_switches(argc, argv);
    if (sw.m_bHelp) {
        std::fputs(zx::player_usage(), stdout);
        return 0;
    }
    if (sw.m_bVersion) {
        std::fputs(zx::player_version(), stdout);
        return 0;
    }
    if (sw.is_export()) {
        export_embedded_files(sw, argv[0]);
        return 0;
    }
    if (!claim_display())
        return 1;
    LookC look;
    read_look(look);
    const zx::SetupResultC setup = ask_setup(look);
    if (setup.m_i32Result != zx::DIALOG_IDOK)
        return 0;
    return play(load_player(sw, setup, look));
}
