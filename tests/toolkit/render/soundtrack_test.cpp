// The soundtrack of a video: where a document's music is looked for, and the
// WAV span cut from the sound library's own decoding, silence past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/file_path.h"
#include "sound/mp3_decoder.h"
#include "tests/support/render_fixtures.h"
#include "toolkit/render/soundtrack.h"
#include "toolkit/session/tool_session.h"

using namespace zx::tools;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so no line ends are translated. A file that cannot be
// opened gives an empty vector, which the callers' checks on status or size then catch.
std::vector<uint8_t> bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian number whatever the machine's own byte order: 44 AC 00 00 in hex gives
// 0xAC44 = 44100. The caller must make sure that four bytes exist from this position.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Skips the 44-byte header and takes the rest as 16-bit samples. The input must hold at least 44
// bytes, or the unsigned subtraction wraps round to a huge size.
std::vector<int16_t> samples_of(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> s((wav.size() - 44) / 2);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. The span of 0 samples comes this way.
    if (!s.empty())
        std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
    return s;
}

// Gives each test its own half second of MP3 and, in m_rPcm, the same music decoded directly as
// the reference to compare with.
class SoundtrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sFolder = rendertest::scratch_folder("soundtrack");
        m_sMp3 = m_sFolder + "/tone.mp3";
        rendertest::make_test_mp3(m_sMp3, 0.5);
        const std::vector<uint8_t> mp3 = bytes_of(m_sMp3);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test compares
        // against a reference that failed to decode.
        ASSERT_EQ(zx::sound::decode_mp3(mp3.data(), mp3.size(), m_rPcm), zx::sound::Mp3StatusE::OK);
    }
    void TearDown() override { fs::remove_all(m_sFolder); }

    std::string m_sFolder;
    std::string m_sMp3;
    zx::sound::PcmC m_rPcm;
};

// Paths as the system writes them: "\\" between names on Windows.
std::vector<std::string> native(const std::vector<std::string>& paths)
{
    // Lets the expected lists be written with '/' on every system; where '/' is already the native
    // separator the paths stay unchanged.
    std::vector<std::string> out;
    for (const std::string& p : paths)
        out.push_back(zx::path_text(zx::file_path(p).make_preferred()));
    return out;
}

} // namespace

TEST(MusicLookupTest, CandidatesInOrder)
{
    // The document's folder comes before the current one, and the stored path before the bare
    // name. Repeats are dropped: a document without a folder leaves two candidates below instead
    // of four.
    EXPECT_EQ(music_candidates("demos/party/demo.dmo", "music/song.mp3"),
              native({"demos/party/music/song.mp3", "demos/party/song.mp3", "music/song.mp3", "song.mp3"}));
    // A name stored on the editor's machine: only its bare name can be found.
    EXPECT_EQ(music_candidates("demo.dmo", "C:\\Demos\\song.mp3"),
              (std::vector<std::string>{"C:\\Demos\\song.mp3", "song.mp3"}));
    EXPECT_EQ(music_candidates("/abs/demo.dmo", "/elsewhere/song.mp3"),
              native({"/elsewhere/song.mp3", "/abs/song.mp3", "song.mp3"}));
    EXPECT_TRUE(music_candidates("demo.dmo", "").empty());
}

TEST_F(SoundtrackTest, FindsTheBareNameNextToTheDocument)
{
    const std::string doc = m_sFolder + "/demo.dmo";
    // The bare name must be found behind backslashes on systems where they are no separator, too.
    EXPECT_EQ(find_music_file(doc, "D:\\work\\tone.mp3"), (fs::path(m_sFolder) / "tone.mp3").string());
    EXPECT_EQ(find_music_file(doc, "absent.mp3"), "");
}

// Samples [first, first + count) of the decoded music, then silence.
TEST_F(SoundtrackTest, SpanIsTheDecodedSamples)
{
    const int64_t length = static_cast<int64_t>(m_rPcm.frames());
    // Half a second at 44100 Hz is about 22050 samples. The check keeps the second span, which
    // ends at 5881, well inside the music.
    ASSERT_GT(length, 20000);
    // The third span crosses the end, with 100 real samples and then 900 silent ones; the fourth
    // lies wholly past it, and the last leaves a bare header.
    struct {
        int64_t first;
        int64_t count;
    } spans[] = {{0, 1470}, {1471, 4410}, {length - 100, 1000}, {length + 5, 300}, {0, 0}};
    for (const auto& span : spans) {
        const std::string wav = m_sFolder + "/span.wav";
        // The return value is the length of the whole music, whatever span was asked for.
        EXPECT_EQ(write_soundtrack_wav(m_sMp3, span.first, span.count, wav), static_cast<uint64_t>(length));
        const std::vector<uint8_t> b = bytes_of(wav);
        // Stops the test on a wrong size, since the reads below index straight into the header and
        // the samples.
        ASSERT_EQ(b.size(), 44 + static_cast<size_t>(span.count) * 4);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        // RIFF counts the bytes after its first 8, hence 44 - 8 = 36 plus the samples.
        EXPECT_EQ(u32_at(b, 4), 36 + span.count * 4);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(u32_at(b, 20), 0x00020001u); // PCM, two channels
        EXPECT_EQ(u32_at(b, 24), 44100u);
        EXPECT_EQ(u32_at(b, 28), 44100u * 4);
        EXPECT_EQ(u32_at(b, 32), 0x00100004u); // 4 bytes a frame, 16 bits
        EXPECT_EQ(u32_at(b, 40), span.count * 4);
        const std::vector<int16_t> got = samples_of(b);
        // Starts as silence; the loop overwrites just the part that the music covers, with left
        // and right interleaved.
        std::vector<int16_t> want(static_cast<size_t>(span.count) * 2, 0);
        for (int64_t i = 0; i < span.count && span.first + i < length; ++i)
            for (int c = 0; c < 2; ++c)
                want[size_t(i) * 2 + c] = m_rPcm.m_rSamples[size_t(span.first + i) * 2 + c];
        EXPECT_EQ(got, want) << "span from " << span.first;
    }
}

TEST_F(SoundtrackTest, Failures)
{
    const std::string wav = m_sFolder + "/out.wav";
    auto message = [&](const std::string& music, const std::string& out) {
        try {
            write_soundtrack_wav(music, 0, 10, out);
        } catch (const ToolErrorC& e) {
            return std::string(e.what());
        }
        return std::string("(written)");
    };
    EXPECT_EQ(message(m_sFolder + "/none.mp3", wav),
              "cannot decode the music \"" + m_sFolder + "/none.mp3\": file not found");
    const std::string text = m_sFolder + "/notes.mp3";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is decoded. Its name ends in .mp3, so the refusal must come from the content.
    std::ofstream(text) << std::string(5000, 'x');
    EXPECT_EQ(message(text, wav), "cannot decode the music \"" + text + "\": no MPEG audio in it");
    // The music is good here, so the complaint can only be about the output path.
    EXPECT_EQ(message(m_sMp3, m_sFolder + "/no/such/folder/out.wav"),
              "cannot create \"" + m_sFolder + "/no/such/folder/out.wav\": No such file or directory");
}
