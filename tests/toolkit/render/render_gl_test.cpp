// `zorbanex render` headless: frames drawn as playback draws them (clear to
// the layout colour, layers at the document time of the frame), written as
// upright PNG pictures, numbered sequences on the virtual clock, and videos
// with the soundtrack muxed by ffmpeg. The videos are Linux-only: there is
// no ffmpeg.exe for the Windows build to run here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/file_path.h"
#include "gldevice/gl_device.h"
#include "tests/support/render_fixtures.h"
#include "toolkit/render/frame_clock.h"
#include "toolkit/render/render_job.h"
#include "toolkit/session/tool_session.h"

using namespace rendertest;
using namespace zx::tools;
namespace fs = std::filesystem;

namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_sFolder = scratch_folder(info->name());
    }
    void TearDown() override { fs::remove_all(zx::file_path(m_sFolder)); }

    RenderOptionsC options(const std::string& output)
    {
        RenderOptionsC o;
        o.m_sDocument = m_sFolder + "/demo.dmo";
        o.m_sOutput = m_sFolder + "/" + output;
        o.m_eOutput = is_video_output(output) ? RenderOutputE::VIDEO : RenderOutputE::PNG_FOLDER;
        o.m_bQuiet = true;
        return o;
    }
    PictureC one_frame(const DocumentSpecC& spec, int32_t tick, int32_t width = 0, int32_t height = 0)
    {
        std::unique_ptr<PlayerC> player = load_player(time_bar_document(spec));
        RenderOptionsC o = options("frame.png");
        o.m_eOutput = RenderOutputE::PNG_FRAME;
        o.m_i32At = tick;
        o.m_i32Width = width;
        o.m_i32Height = height;
        EXPECT_EQ(render_document(*player, o), 0);
        EXPECT_EQ(player->get_scene(), nullptr); // torn down as after a playback
        return read_png(o.m_sOutput);
    }
    std::string failure(const DocumentSpecC& spec, const RenderOptionsC& o)
    {
        std::unique_ptr<PlayerC> player = load_player(time_bar_document(spec));
        try {
            render_document(*player, o);
        } catch (const ToolErrorC& e) {
            return e.what();
        }
        return "(rendered)";
    }

    std::string m_sFolder;
};

#ifndef _WIN32
// Streams of a video as ffprobe reports them, one map per stream.
std::vector<std::map<std::string, std::string>> probe(const std::string& path)
{
    const zxtest::ProgramResultC r = zxtest::run_program(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels", "-of",
         "default=noprint_wrappers=0", path});
    EXPECT_EQ(r.m_iStatus, 0) << r.m_sError;
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(r.m_sOutput);
    std::string s;
    while (std::getline(lines, s)) {
        while (!s.empty() && s.back() == '\r')
            s.pop_back();
        if (s == "[STREAM]")
            streams.emplace_back();
        else if (const size_t eq = s.find('='); eq != std::string::npos && !streams.empty())
            streams.back()[s.substr(0, eq)] = s.substr(eq + 1);
    }
    return streams;
}
#endif

} // namespace

// One frame at a tick: the layout colour where nothing is drawn, the bar at
// the time its effect receives (tick - layer start - effect start), nothing
// while the layer is hidden. Top row first: red is the upper half.
TEST_F(RenderTest, OneFrameAtATick)
{
    struct {
        const char* what;
        DocumentSpecC spec;
        int32_t tick;
        uint32_t bar; // bottom half of the bar; the layout colour when hidden
    } rows[] = {
        {"start", {}, 0, bar_colour(0)},
        {"in the scene", {}, 1000, bar_colour(1000)},
        {"layer offset", [] { DocumentSpecC s; s.m_i32LayerStart = 300; return s; }(), 1000, bar_colour(700)},
        {"layer and effect offsets", [] { DocumentSpecC s; s.m_i32LayerStart = 300; s.m_i32EffectStart = 200; return s; }(),
         1000, bar_colour(500)},
        {"before the layer", [] { DocumentSpecC s; s.m_i32LayerStart = 300; return s; }(), 299, LAYOUT_COLOUR},
        {"after the layer", [] { DocumentSpecC s; s.m_i32LayerEnd = 900; return s; }(), 900, LAYOUT_COLOUR},
        {"past the length", {}, 4000, bar_colour(4000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const PictureC p = one_frame(row.spec, row.tick);
        ASSERT_EQ(p.m_i32Width, 64);
        ASSERT_EQ(p.m_i32Height, 48);
        EXPECT_EQ(p.m_i32Channels, 3); // alpha dropped
        const bool shown = row.bar != LAYOUT_COLOUR;
        EXPECT_EQ(p.rgb(32, 0), shown ? RED : LAYOUT_COLOUR);
        EXPECT_EQ(p.rgb(16, 23), shown ? RED : LAYOUT_COLOUR);
        EXPECT_EQ(p.rgb(47, 24), row.bar);
        EXPECT_EQ(p.rgb(32, 47), row.bar);
        for (const auto& [x, y] : {std::pair{0, 0}, {15, 24}, {48, 10}, {63, 47}})
            EXPECT_EQ(p.rgb(x, y), LAYOUT_COLOUR) << x << "," << y;
    }
}

// The picture is the frame a playback draws at that tick, pixel for pixel.
TEST_F(RenderTest, FrameIsWhatDrawFrameGives)
{
    DocumentSpecC spec;
    spec.m_i32LayerStart = 40;
    const PictureC picture = one_frame(spec, 1234);

    std::unique_ptr<PlayerC> player = load_player(time_bar_document(spec));
    ASSERT_TRUE(player->begin_run());
    GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
    ASSERT_TRUE(player->init_devices(0, 0, false));
    GLDeviceC::set_surface_kind(GLSurfaceKindE::AUTO);
    player->notify_start();
    auto* device = dynamic_cast<GLDeviceC*>(player->get_graphics_device());
    ASSERT_NE(device, nullptr);
    player->draw_frame(device, 1234);
    std::vector<uint8_t> rgba;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(device->read_frame(&rgba, &w, &h, true));
    player->end_run();
    ASSERT_EQ(w, picture.m_i32Width);
    ASSERT_EQ(h, picture.m_i32Height);
    size_t differing = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* q = &rgba[(size_t(y) * w + x) * 4];
            differing += picture.rgb(x, y) != rgb(q[0], q[1], q[2]);
        }
    EXPECT_EQ(differing, 0u);
}

// --size draws the layout into a surface of that size.
TEST_F(RenderTest, SizeScalesTheLayout)
{
    const PictureC p = one_frame(DocumentSpecC{}, 77, 128, 96);
    ASSERT_EQ(p.m_i32Width, 128);
    ASSERT_EQ(p.m_i32Height, 96);
    EXPECT_EQ(p.rgb(32, 0), RED);
    EXPECT_EQ(p.rgb(95, 47), RED);
    EXPECT_EQ(p.rgb(64, 95), bar_colour(77));
    EXPECT_EQ(p.rgb(31, 60), LAYOUT_COLOUR);
    EXPECT_EQ(p.rgb(96, 60), LAYOUT_COLOUR);
}

// Every frame of a --from/--to span at 30000/1001 fps, drawn at that frame's
// exact time and numbered from 0 within the span, which ffmpeg's image
// reader takes with no option.
TEST_F(RenderTest, NumberedFramesOnTheVirtualClock)
{
    std::unique_ptr<PlayerC> player = load_player(time_bar_document(DocumentSpecC{}));
    RenderOptionsC o = options("frames");
    o.m_rRate = {30000, 1001};
    o.m_oFromNs = 500000000;
    o.m_oToNs = 700000000;
    ASSERT_EQ(render_document(*player, o), 0);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(zx::file_path(o.m_sOutput)))
        names.push_back(zx::path_text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    // 0.5 s is between frames 14 (0.4671 s) and 15 (0.5005 s); 0.7 s between 20 and 21.
    ASSERT_EQ(names, (std::vector<std::string>{"frame_000000.png", "frame_000001.png", "frame_000002.png",
                                               "frame_000003.png", "frame_000004.png", "frame_000005.png"}));
    const FrameClockC clock(o.m_rRate, 120, 4);
    EXPECT_EQ(clock.ticks_at(15), 1025);
    for (int64_t n = 15; n <= 20; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", int(n - 15));
        const PictureC p = read_png(o.m_sOutput + name);
        ASSERT_EQ(p.m_i32Width, 64);
        EXPECT_EQ(p.rgb(32, 40), bar_colour(clock.ticks_at(n))) << n;
        EXPECT_EQ(p.rgb(32, 8), RED) << n;
    }
#ifndef _WIN32 // ffprobe runs on Linux only
    const auto streams = probe(o.m_sOutput + "/frame_%06d.png");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "6");
#endif
}

// Videos, below, need ffmpeg and ffprobe, which the Windows build has none of here.
#ifndef _WIN32

// Each video extension gets its container with codecs it is known for, and
// the music where the container carries sound.
TEST_F(RenderTest, VideoForEachExtension)
{
    make_test_mp3(m_sFolder + "/tone.mp3", 0.5);
    struct {
        const char* output;
        const char* video;
        const char* audio; // "" for none
    } rows[] = {
        {"clip.mp4", "h264", "aac"},     {"clip.MKV", "h264", "aac"},   {"clip.mov", "h264", "aac"},
        {"clip.webm", "vp9", "opus"},    {"clip.avi", "mpeg4", "mp3"},  {"clip.gif", "gif", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        std::unique_ptr<PlayerC> player = load_player(time_bar_document(DocumentSpecC{}));
        RenderOptionsC o = options(row.output);
        o.m_sMusic = m_sFolder + "/tone.mp3";
        o.m_oToNs = 200000000;
        ASSERT_EQ(o.m_eOutput, RenderOutputE::VIDEO);
        ASSERT_EQ(render_document(*player, o), 0);
        const auto streams = probe(o.m_sOutput);
        ASSERT_EQ(streams.size(), row.audio[0] ? 2u : 1u);
        EXPECT_EQ(streams[0].at("codec_name"), row.video);
        EXPECT_EQ(streams[0].at("width"), "64");
        EXPECT_EQ(streams[0].at("nb_read_frames"), "6");
        if (row.audio[0]) {
            EXPECT_EQ(streams[1].at("codec_name"), row.audio);
        }
    }
    // Only the finished videos and the music: no hidden partial files.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_sFolder))
        ++entries;
    EXPECT_EQ(entries, std::size(rows) + 1);
}

// An encoder that fails half-way leaves no output behind, and a video the
// user had under that name stays as it was.
TEST_F(RenderTest, FailedVideoLeavesNoOutput)
{
    const std::string bin = m_sFolder + "/bin";
    fs::create_directories(bin);
    {
        // Writes something where it was told to, then fails.
        std::ofstream script(bin + "/ffmpeg");
        script << "#!/bin/sh\ncat > /dev/null\nfor a; do last=\"$a\"; done\necho partial > \"$last\"\n"
                  "echo 'broken encoder' >&2\nexit 1\n";
    }
    fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
    std::ofstream(m_sFolder + "/kept.mp4") << "the user's video";

    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    zxtest::set_environment("PATH", bin);
    testing::internal::CaptureStderr();
    const std::string fresh = failure(DocumentSpecC{}, options("fresh.mp4"));
    const std::string kept = failure(DocumentSpecC{}, options("kept.mp4"));
    testing::internal::GetCapturedStderr();
    zxtest::set_environment("PATH", path);

    EXPECT_EQ(fresh.rfind("ffmpeg ", 0), 0u) << fresh;
    EXPECT_EQ(kept.rfind("ffmpeg ", 0), 0u) << kept;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_sFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bin", "kept.mp4"}));
    std::ifstream in(m_sFolder + "/kept.mp4");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's video");
}

// A one-second document with an MP3 found by its bare name next to it: a
// video of 30 frames with an AAC stream of the music, padded to the video's
// length. Runs ffmpeg and ffprobe.
TEST_F(RenderTest, VideoWithTheSoundtrack)
{
    make_test_mp3(m_sFolder + "/tone.mp3", 0.5);
    DocumentSpecC spec;
    spec.m_sMusic = "C:\\Demo\\tone.mp3";
    std::unique_ptr<PlayerC> player = load_player(time_bar_document(spec));
    const RenderOptionsC o = options("demo.mp4");
    ASSERT_EQ(render_document(*player, o), 0);

    const auto streams = probe(o.m_sOutput);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[0].at("width"), "64");
    EXPECT_EQ(streams[0].at("height"), "48");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "30");
    EXPECT_EQ(streams[1].at("codec_type"), "audio");
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(streams[1].at("sample_rate"), "44100");
    EXPECT_EQ(streams[1].at("channels"), "2");
    // 44100 samples: one second, as AAC frames of 1024 (plus the encoder's
    // own priming frame, which the file's edit list hides).
    const int audioFrames = std::stoi(streams[1].at("nb_read_frames"));
    EXPECT_GE(audioFrames, 44);
    EXPECT_LE(audioFrames, 45);
}

// A video from --from on starts with the music at that frame's sample: the
// tone that begins 0.3 s into the music begins 0.1 s into a video from
// 0.2 s (frame 6, sample 8820). A frame's worth of shift would move it by
// 1470 samples.
TEST_F(RenderTest, SoundtrackStartsWithTheFirstFrame)
{
    make_test_mp3(m_sFolder + "/late.mp3", 0.4, 0.3);
    std::unique_ptr<PlayerC> player = load_player(time_bar_document(DocumentSpecC{}));
    RenderOptionsC o = options("late.mp4");
    o.m_sMusic = m_sFolder + "/late.mp3";
    o.m_oFromNs = 200000000;
    ASSERT_EQ(render_document(*player, o), 0);

    const zxtest::ProgramResultC decoded = zxtest::run_program(
        {"ffmpeg", "-v", "error", "-i", o.m_sOutput, "-map", "0:a", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"});
    ASSERT_EQ(decoded.m_iStatus, 0) << decoded.m_sError;
    std::vector<int16_t> pcm(std::min<size_t>(decoded.m_sOutput.size() / 2, 44100));
    std::memcpy(pcm.data(), decoded.m_sOutput.data(), pcm.size() * 2);
    // 24 frames of 1470 samples, 0.8 s, rounded up by the decoder to whole
    // AAC frames of 1024.
    EXPECT_GE(pcm.size(), 35280u);
    EXPECT_LT(pcm.size(), 35280u + 1024u);
    auto rms = [&pcm](size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += double(pcm[i]) * pcm[i];
        return std::sqrt(sum / double(to - from));
    };
    const size_t onset = 4410;
    const double quiet = rms(onset - 1400, onset - 1100);
    const double loud = rms(onset + 200, onset + 500);
    EXPECT_GT(loud, 3000.0);
    EXPECT_LT(quiet, loud * 0.05) << quiet << " before, " << loud << " after";
}

// Without the music the video is silent, and says so.
TEST_F(RenderTest, VideoWithoutMusicIsSilent)
{
    std::unique_ptr<PlayerC> player = load_player(time_bar_document(DocumentSpecC{}));
    RenderOptionsC o = options("silent.mp4");
    o.m_bQuiet = false;
    o.m_oToNs = 200000000;
    testing::internal::CaptureStderr();
    ASSERT_EQ(render_document(*player, o), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string doc = m_sFolder + "/demo.dmo";
    EXPECT_NE(said.find("zorbanex render: the document's music \"music.mp3\" was not found (looked for \"" +
                        m_sFolder + "/music.mp3\", \"music.mp3\"); the video is silent (give --music FILE)\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("zorbanex render: 6 frames of 64x48 at 30 fps (0.000 s to 0.200 s)"), std::string::npos)
        << said;
    const auto streams = probe(o.m_sOutput);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "6");
}

#endif

TEST_F(RenderTest, Failures)
{
    DocumentSpecC empty;
    empty.m_i32Length = 0;
    EXPECT_EQ(failure(empty, options("frames")), "no frame to draw: the scene is 0 ticks long (0.000 s)");
    RenderOptionsC late = options("frames");
    late.m_oFromNs = 1000000000;
    EXPECT_EQ(failure(DocumentSpecC{}, late),
              "no frame to draw: the scene is 2048 ticks long (1.000 s) and --from/--to leave no frame of it");

    DocumentSpecC odd;
    odd.m_i32Width = 63;
    EXPECT_EQ(failure(odd, options("odd.mp4")),
              "a video needs an even width and height (4:2:0 pictures); 63x48 is not: give --size");

    RenderOptionsC nowhere = options("demo.mp4");
    nowhere.m_sOutput = m_sFolder + "/no/such/folder/demo.mp4";
    EXPECT_EQ(failure(DocumentSpecC{}, nowhere),
              "cannot create \"" + nowhere.m_sOutput + "\": No such file or directory");

    RenderOptionsC music = options("demo.mp4");
    music.m_sMusic = m_sFolder + "/absent.mp3";
    EXPECT_EQ(failure(DocumentSpecC{}, music), "no music file \"" + music.m_sMusic + "\"");

    std::ofstream(m_sFolder + "/file") << "x";
    RenderOptionsC notFolder = options("file");
    EXPECT_EQ(failure(DocumentSpecC{}, notFolder).rfind("cannot make the folder \"" + notFolder.m_sOutput + "\"", 0),
              0u);

    // ffmpeg not on the PATH (on Windows, nor beside the program).
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    zxtest::set_environment("PATH", m_sFolder);
    const std::string noEncoder = failure(DocumentSpecC{}, options("demo.mp4"));
    zxtest::set_environment("PATH", path);
    EXPECT_EQ(noEncoder, "ffmpeg is not installed; video output pipes the frames to it (install the ffmpeg "
                         "package, or render PNG frames to a folder)");
}
