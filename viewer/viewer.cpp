// The author's viewer: see viewer.h.
#include "viewer/viewer.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "device/device_window.h"
#include "device/graphics_device_base.h"
#include "document/scene.h"
#include "foundation/file_path.h"
#include "foundation/frame_time.h"
#include "foundation/message_sink.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_device_window.h"
#include "player/playback.h"
#include "player/player.h"
#include "toolkit/render/time_text.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"
#include "viewer/file_watcher.h"
#include "viewer/frame_stats.h"
#include "viewer/keys.h"
#include "viewer/overlay.h"
#include "viewer/seeking.h"

namespace zx::viewer {

namespace {

using zx::tools::TimeScaleC;

// A burst of writes (truncate, write, close; or write and rename) settles
// for this long before the file is read again.
constexpr double RELOAD_SETTLE_SECONDS = 0.1;

void say(const std::string& text) { std::fprintf(stderr, "zorbanex play: %s\n", text.c_str()); }

double seconds_now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace

std::string window_title(const std::string& documentPath)
{
    const std::string name = path_text(file_path(documentPath).filename());
    return (name.empty() ? documentPath : name) + " - Zorbanex Player";
}

namespace {

// The viewer steps the playback core: keys come in as the window's
// messages, the time to draw is the clock's kept inside the range (looping,
// holding or ending there), and the overlay is drawn over the layers.
class ViewerC : private PlaybackHooksC {
public:
    ViewerC(PlayerC& player, const DocumentSourceC& source, const ViewerOptionsC& options,
            const SoundSymbolLookupF& lookup)
        : m_rFirst(player), m_rSource(source), m_rOptions(options), m_rPlayback(player, lookup),
          m_bShowOverlay(options.m_bOverlay)
    {
    }

    int run();

private:
    void on_message(uint32_t message, DeviceWindowC* window) override;
    std::optional<int32_t> frame_time(int32_t clockTicks, int32_t length) override;
    void after_layers(GraphicsDeviceBaseC* device, int32_t t) override;

    PlaybackClockC& clock() { return m_rPlayback.clock(); }
    void take_scene();
    std::optional<int32_t> option_tick(const char* name, const std::string& text);
    TickRangeC active_range() const { return m_oSection ? *m_oSection : m_rRange; }
    bool active_loops() const { return m_oSection || m_rOptions.m_bLoop; }
    void on_key(int32_t key, int32_t modifiers);
    void toggle_full_screen();
    void report_position();
    void watch_files();
    void poll_watcher();
    bool reload();
    void count_frame(int32_t t);
    std::vector<std::string> overlay_lines(int32_t t) const;

    // The player `zorbanex play` loaded: its full-screen size, and the
    // notifier the devices were given, for the whole run.
    PlayerC& m_rFirst;
    const DocumentSourceC& m_rSource;
    ViewerOptionsC m_rOptions;
    // The document reloaded last and the player holding it. Declared before
    // the playback, which draws them until it ends.
    std::vector<uint8_t> m_rBytes;
    std::unique_ptr<zx::tools::ToolSessionC> m_pSession;
    PlaybackC m_rPlayback;

    TimeScaleC m_rScale;
    int32_t m_i32Length = 0;
    TickRangeC m_rRange;
    std::optional<TickRangeC> m_oSection; // the L key's loop
    int32_t m_i32Drawn = 0;               // the tick of the frame being drawn

    OverlayC m_rOverlay;
    bool m_bShowOverlay;
    bool m_bFullScreen = false;
    std::vector<std::string> m_rErrors;

    std::unique_ptr<FileWatcherC> m_pWatcher;
    std::vector<std::string> m_rWatched; // the files m_pWatcher watches
    double m_dChangedAt = -1.0;

    FrameStatsC m_rStats;
    double m_dStart = 0.0;
    double m_dLastFrame = 0.0;
    double m_dFrameMs = 0.0;
    std::clock_t m_tLastCpu = 0;
    std::deque<double> m_rRecentFrames; // instants of the last second's frames
};

std::optional<int32_t> ViewerC::option_tick(const char* name, const std::string& text)
{
    std::string why;
    const auto time = zx::tools::read_time_text(text);
    const auto ticks = time ? zx::tools::resolve_time_text(*time, m_rScale, &why) : std::nullopt;
    if (!ticks)
        say(zx::tools::time_text_complaint(name, text, why) + "; ignored");
    return ticks;
}

// The tempo, length, markers and range of the document now loaded. Bad
// --from / --to texts are reported and ignored: the viewer plays what it can.
void ViewerC::take_scene()
{
    SceneC* scene = m_rPlayback.player().get_scene();
    m_rScale = TimeScaleC::of(*scene);
    m_i32Length = scene->get_length();
    m_rRange = {0, m_i32Length};
    if (!m_rOptions.m_sFrom.empty()) {
        if (const auto from = option_tick("--from", m_rOptions.m_sFrom)) {
            if (*from >= m_i32Length)
                say("--from \"" + m_rOptions.m_sFrom + "\" (tick " + std::to_string(*from) +
                    ") lies past the end of the document (" + std::to_string(m_i32Length) + " ticks, " +
                    clock_text(m_i32Length, m_rScale) + "); playing from the start");
            else
                m_rRange.m_i32From = *from;
        }
    }
    if (!m_rOptions.m_sTo.empty()) {
        if (const auto to = option_tick("--to", m_rOptions.m_sTo)) {
            if (*to <= m_rRange.m_i32From)
                say("--to \"" + m_rOptions.m_sTo + "\" (tick " + std::to_string(*to) +
                    ") does not come after the start (tick " + std::to_string(m_rRange.m_i32From) +
                    "); playing to the end");
            else
                m_rRange.m_i32To = std::min(*to, m_i32Length);
        }
    }
    if (m_oSection)
        m_oSection = section_around(m_oSection->m_i32From, m_rScale, m_i32Length);
}

void ViewerC::on_key(int32_t key, int32_t modifiers)
{
    const int32_t t = clock().now();
    const ViewerActionE action = action_for_key(key, modifiers);
    switch (action) {
    case ViewerActionE::NONE: break;
    case ViewerActionE::PAUSE: clock().set_paused(!clock().is_paused()); break;
    case ViewerActionE::BEAT_BACK: clock().seek(step_beats(t, -1, m_rScale, m_i32Length)); break;
    case ViewerActionE::BEAT_FORWARD: clock().seek(step_beats(t, 1, m_rScale, m_i32Length)); break;
    case ViewerActionE::BAR_BACK: clock().seek(step_beats(t, -4, m_rScale, m_i32Length)); break;
    case ViewerActionE::BAR_FORWARD: clock().seek(step_beats(t, 4, m_rScale, m_i32Length)); break;
    case ViewerActionE::PREVIOUS_MARKER: clock().seek(previous_marker(t, m_rScale)); break;
    case ViewerActionE::NEXT_MARKER:
        if (const auto next = next_marker(t, m_rScale, m_i32Length))
            clock().seek(*next);
        break;
    case ViewerActionE::START: clock().seek(0); break;
    case ViewerActionE::LAST_SECOND: clock().seek(last_second(active_range(), m_rScale)); break;
    case ViewerActionE::LOOP_SECTION:
        if (m_oSection)
            m_oSection.reset();
        else
            m_oSection = section_around(std::min(t, m_i32Length - 1), m_rScale, m_i32Length);
        break;
    case ViewerActionE::OVERLAY: m_bShowOverlay = !m_bShowOverlay; break;
    case ViewerActionE::FULL_SCREEN: toggle_full_screen(); break;
    case ViewerActionE::QUIT:
        // As Escape: the window asks the loop to end.
        if (DeviceWindowC* window = m_rPlayback.graphics()->get_window())
            window->post_message(WM_DEVICE_QUIT);
        break;
    }
    const bool moved = action != ViewerActionE::NONE && action != ViewerActionE::OVERLAY &&
                       action != ViewerActionE::FULL_SCREEN && action != ViewerActionE::QUIT;
    if (clock().is_paused() && moved)
        report_position();
}

// Full screen at the size chosen with --resolution (the layout's size by
// default), letterboxed where the display has no such mode; the key again
// goes back to the window.
void ViewerC::toggle_full_screen()
{
    GraphicsDeviceBaseC* device = m_rPlayback.graphics();
    if (m_bFullScreen) {
        m_bFullScreen = !device->set_windowed();
        return;
    }
    SceneC* scene = m_rPlayback.player().get_scene();
    const int32_t width = m_rFirst.get_fullscreen_width() > 0 ? m_rFirst.get_fullscreen_width() : scene->get_width();
    const int32_t height =
        m_rFirst.get_fullscreen_height() > 0 ? m_rFirst.get_fullscreen_height() : scene->get_height();
    m_bFullScreen = device->set_fullscreen(width, height, 0);
}

// While paused, every move is said on standard output, so that an author can
// copy the time into --from or into the document.
void ViewerC::report_position()
{
    const int32_t t = clock().now();
    std::string line = "paused at " + clock_text(t, m_rScale) + "  tick " + std::to_string(t) + "  bar " +
                       bar_beat_text(t, m_rScale);
    const std::string marker = marker_name_at(t, m_rScale);
    if (!marker.empty())
        line += "  [" + marker + "]";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The document and the pictures its last read took (a JSON's "source"
// files), watched anew whenever that list changes.
void ViewerC::watch_files()
{
    if (!m_rOptions.m_bWatch || m_rSource.files_read() == m_rWatched)
        return;
    std::string why;
    std::unique_ptr<FileWatcherC> watcher = FileWatcherC::create(m_rSource.files_read(), &why);
    if (!watcher) {
        say(why + (m_pWatcher ? "; the files watched before stay watched" : "; the document is not watched"));
        return;
    }
    if (!why.empty())
        say(why);
    m_pWatcher = std::move(watcher);
    m_rWatched = m_rSource.files_read();
}

void ViewerC::poll_watcher()
{
    if (!m_pWatcher)
        return;
    const double now = seconds_now();
    if (m_pWatcher->poll_changed())
        m_dChangedAt = now;
    if (m_dChangedAt >= 0.0 && now - m_dChangedAt >= RELOAD_SETTLE_SECONDS) {
        m_dChangedAt = -1.0;
        reload();
    }
}

// The new document is loaded, once, into a player of its own; only a
// document that loads replaces the one on screen, at the same time and
// pause, on the same window.
bool ViewerC::reload()
{
    std::vector<std::string> messages;
    MessagePresenterF previous = set_message_presenter([&messages](const MessageC& m) {
        for (const std::string& line : split_lines(m.m_sCaption + ": " + m.m_sText))
            messages.push_back(line);
    });
    std::unique_ptr<zx::tools::ToolSessionC> fresh;
    std::vector<uint8_t> bytes;
    std::string error;
    try {
        fresh = std::make_unique<zx::tools::ToolSessionC>(m_rOptions.m_rPluginFolders);
        bytes = m_rSource.read(fresh->registry());
        fresh->load(bytes, m_rSource.path());
    } catch (const std::exception& e) {
        error = e.what();
    }
    set_message_presenter(previous);
    watch_files();
    const int32_t t = clock().now();
    if (error.empty() && !m_rPlayback.swap_player(fresh->player()))
        error = "\"" + m_rSource.path() + "\" holds no document to show";
    if (!error.empty()) {
        m_rErrors = {"reload failed, showing the last good document:", error};
        m_rErrors.insert(m_rErrors.end(), messages.begin(), messages.end());
        say("reload failed, the last good document stays: " + error);
        for (const std::string& line : messages)
            std::fprintf(stderr, "  %s\n", line.c_str());
        return false;
    }
    // The player replaced goes now that its document has gone.
    m_pSession = std::move(fresh);
    m_rBytes = std::move(bytes);
    if (m_rOptions.m_bPrepare)
        m_rPlayback.prepare();
    take_scene();
    clock().seek(std::clamp(t, 0, std::max(0, m_i32Length - 1)));
    m_rErrors.clear();
    say("reloaded \"" + m_rSource.path() + "\"");
    return true;
}

std::vector<std::string> ViewerC::overlay_lines(int32_t t) const
{
    std::vector<std::string> lines;
    std::string first = clock_text(t, m_rScale) + "  tick " + std::to_string(t) + "  bar " + bar_beat_text(t, m_rScale);
    const std::string marker = marker_name_at(t, m_rScale);
    if (!marker.empty())
        first += "  [" + marker + "]";
    lines.push_back(first);
    char second[96];
    std::snprintf(second, sizeof second, "%zu fps  %.1f ms  %s", m_rRecentFrames.size(), m_dFrameMs,
                  m_rPlayback.clock().is_paused() ? "paused" : "playing");
    std::string status = second;
    if (active_loops()) {
        const TickRangeC r = active_range();
        status += "  loop " + clock_text(r.m_i32From, m_rScale) + " - " + clock_text(r.m_i32To, m_rScale);
    }
    lines.push_back(status);
    return lines;
}

void ViewerC::on_message(uint32_t message, DeviceWindowC* window)
{
    if (message != DEVICE_MSG_KEYDOWN)
        return;
    int32_t key = 0;
    int32_t modifiers = 0;
    window->get_message_params(&key, &modifiers);
    on_key(key, modifiers);
}

std::optional<int32_t> ViewerC::frame_time(int32_t clockTicks, int32_t)
{
    int32_t t = clockTicks;
    const TickRangeC range = active_range();
    if (t >= range.m_i32To) {
        if (active_loops()) {
            t = range.m_i32From;
            clock().seek(t);
        } else if (m_rOptions.m_bWatch) {
            // An author editing the document keeps the window.
            t = std::max(0, range.m_i32To - 1);
            clock().set_paused(true);
            clock().seek(t);
        } else {
            return std::nullopt;
        }
    }
    m_i32Drawn = t;
    return t;
}

void ViewerC::after_layers(GraphicsDeviceBaseC* device, int32_t t)
{
    if (m_bShowOverlay)
        m_rOverlay.draw(device, overlay_lines(t), m_rErrors);
    else if (m_rErrors.size() > 1)
        // Hidden overlay or not, a document that no longer loads is said
        // where the author looks.
        m_rOverlay.draw(device, {}, {"reload failed: " + m_rErrors[1].substr(0, m_rErrors[1].find('\n'))});
}

void ViewerC::count_frame(int32_t t)
{
    const double now = seconds_now();
    const std::clock_t cpu = std::clock();
    if (m_dLastFrame > 0.0) {
        m_dFrameMs = (now - m_dLastFrame) * 1000.0;
        m_rStats.add(now - m_dStart, t / m_rScale.ticks_per_second(), m_dFrameMs,
                     static_cast<double>(cpu - m_tLastCpu) * 1000.0 / CLOCKS_PER_SEC);
    } else {
        m_dStart = now;
    }
    m_dLastFrame = now;
    m_tLastCpu = cpu;
    m_rRecentFrames.push_back(now);
    while (!m_rRecentFrames.empty() && now - m_rRecentFrames.front() > 1.0)
        m_rRecentFrames.pop_front();
}

int ViewerC::run()
{
    PlaybackSetupC setup;
    setup.m_bFullScreen = m_rOptions.m_bFullScreen;
    if (m_rPlayback.init(setup) != PlaybackInitE::STARTED)
        return 1;
    m_bFullScreen = m_rOptions.m_bFullScreen;
    if (auto* gl = dynamic_cast<GLDeviceC*>(m_rPlayback.graphics()))
        gl->set_title(window_title(m_rSource.path()));
    double prepareMs = 0.0;
    if (m_rOptions.m_bPrepare) {
        const double before = seconds_now();
        m_rPlayback.prepare();
        prepareMs = (seconds_now() - before) * 1000.0;
    }
    std::string why;
    if (m_rOverlay.load_font(&why))
        m_rOverlay.prepare(m_rPlayback.graphics());
    else
        say(why);
    watch_files();
    take_scene();
    m_rPlayback.start(m_rRange.m_i32From);

    for (;;) {
        poll_watcher();
        const PlaybackStepE step = m_rPlayback.step(this);
        if (step == PlaybackStepE::END)
            break;
        if (step == PlaybackStepE::FRAME)
            count_frame(m_i32Drawn);
    }

    m_rPlayback.end();
    if (m_rOptions.m_bFrameStats) {
        if (m_rOptions.m_bPrepare)
            std::fprintf(stderr, "prepared before the first frame in %.0f ms\n", prepareMs);
        std::fputs(m_rStats.report().c_str(), stderr);
    }
    return 0;
}

} // namespace

int run_viewer(PlayerC& player, const DocumentSourceC& source, const ViewerOptionsC& options,
               const SoundSymbolLookupF& lookup)
{
    ViewerC viewer(player, source, options, lookup);
    return viewer.run();
}

} // namespace zx::viewer
