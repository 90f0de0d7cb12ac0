// The sound binding: which names must be there, and the exact trace texts
// every wrapped call leaves in the debug sink and in the trace file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_fsound.h"
#include "foundation/debug_sink.h"
#include "sound/sound_binding.h"
#include "sound_test_support.h"

using namespace zx;
using namespace zx::test;

namespace {

class SoundBindingTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        zxtest::set_environment("ZORBANEX_SOUND_TRACE", std::nullopt);
    }
    void TearDown() override
    {
        unbind_sound_library();
        zxtest::set_environment("ZORBANEX_SOUND_TRACE", std::nullopt);
    }
};

std::string pointer_text(const void* p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

} // namespace

// Rule: a library without one of the ten called functions does not bind,
// and the wrappers then call and trace nothing.
TEST_F(SoundBindingTest, LibraryMissingACallDoesNotBind)
{
    LibraryC library;
    ASSERT_TRUE(library.open_file(ZX_FSOUND_INCOMPLETE_LIBRARY)) << library.last_error();
    ASSERT_TRUE(bind_sound_library(fake::lookup));
    EXPECT_FALSE(bind_sound_library([&library](const char* name) { return library.symbol(name); }));
    EXPECT_FALSE(is_sound_library_bound());

    DebugCaptureC capture;
    EXPECT_EQ(sound_init(44100, 32, 0), 0);
    EXPECT_EQ(sound_stream_open_file("x.mp3", 0x2B, 0), nullptr);
    EXPECT_EQ(sound_stream_play(-1, fake::STREAM), -1);
    EXPECT_EQ(sound_get_error(), FMOD_ERR_UNINITIALIZED);
    sound_close();
    EXPECT_EQ(capture.text(), "");
    EXPECT_TRUE(fake::calls.empty()); // the binding held before was dropped
}

// Rule: all thirteen names are asked for, in order; any of the ten called
// ones missing fails the binding, the two setup calls and the length query
// may be missing (the length is then 0, unknown, and nothing is traced).
TEST_F(SoundBindingTest, NeedsTheTenCalledNamesOnly)
{
    std::vector<std::string> asked;
    EXPECT_TRUE(bind_sound_library([&asked](const char* name) -> void* {
        asked.push_back(name);
        const std::string n = name;
        return n == "FSOUND_SetOutput" || n == "FSOUND_SetBufferSize" || n == "FSOUND_Stream_GetLengthMs"
                   ? nullptr
                   : fake::lookup(name);
    }));
    EXPECT_TRUE(is_sound_library_bound());
    EXPECT_EQ(asked, (std::vector<std::string>{"FSOUND_Init", "FSOUND_Close", "FSOUND_GetError",
                                               "FSOUND_Stream_OpenFile", "FSOUND_Stream_Close", "FSOUND_Stream_Play",
                                               "FSOUND_Stream_Stop", "FSOUND_Stream_SetTime", "FSOUND_Stream_GetTime",
                                               "FSOUND_SetPan", "FSOUND_SetOutput", "FSOUND_SetBufferSize",
                                               "FSOUND_Stream_GetLengthMs"}));
    fake::calls.clear();
    EXPECT_EQ(sound_stream_get_length_ms(fake::STREAM), 0);
    EXPECT_TRUE(fake::calls.empty());

    for (int missing = 0; missing < SOUND_CALLED_EXPORT_COUNT; ++missing) {
        SCOPED_TRACE(SOUND_EXPORT_NAMES[missing]);
        EXPECT_FALSE(bind_sound_library([missing](const char* name) -> void* {
            return std::string(name) == SOUND_EXPORT_NAMES[missing] ? nullptr : fake::lookup(name);
        }));
        EXPECT_FALSE(is_sound_library_bound());
    }
    EXPECT_FALSE(bind_sound_library(nullptr));
}

// Rule: the trace texts, before and after each call, exactly; FSOUND_Close
// has no text after it.
TEST_F(SoundBindingTest, TraceTextsAreExact)
{
    ASSERT_TRUE(bind_sound_library(fake::lookup));
    fake::openable = {"song.mp3"};
    fake::errorCode = 12;
    fake::playResult = 7;
    fake::timeResult = -3;
    fake::lengthResult = 61234;
    const char* name = "song.mp3";
    const std::string s = pointer_text(fake::STREAM);
    const std::string n = pointer_text(name);
    const std::string streamNumber = std::to_string(reinterpret_cast<intptr_t>(fake::STREAM));

    struct CaseC {
        std::function<long()> call;
        long result;
        std::string trace;
    } const cases[] = {
        {[] { return sound_init(44100, 32, 0); }, 1, "Called: FSOUND_Init(44100, 32, 0) = 1\n"},
        {[] { return sound_get_error(); }, 12, "Called: FSOUND_GetError() = 12\n"},
        {[name] { return sound_stream_open_file(name, 0x802B, 8) ? 1L : 0L; }, 1,
         "Called: FSOUND_Stream_OpenFile(" + n + ", 32811, 8) = " + streamNumber + "\n"},
        {[name] { return sound_stream_open_file(name, 0x2002B, 0) ? 1L : 0L; }, 1,
         "Called: FSOUND_Stream_OpenFile(" + n + ", 131115, 0) = " + streamNumber + "\n"},
        {[] { return sound_stream_open_file("other.mp3", 0x2B, 0) ? 1L : 0L; }, 0,
         "Called: FSOUND_Stream_OpenFile(" + pointer_text("other.mp3") + ", 43, 0) = 0\n"},
        {[] { return sound_stream_set_time(fake::STREAM, 0); }, 1, "Called: FSOUND_Stream_SetTime(" + s + ", 0) = 1\n"},
        {[] { return sound_stream_play(-1, fake::STREAM); }, 7, "Called: FSOUND_Stream_Play(-1, " + s + ") = 7\n"},
        {[] { return sound_set_pan(7, -1); }, 1, "Called: FSOUND_Stream_SetPan(7, -1) = 1\n"},
        {[] { return sound_stream_get_time(fake::STREAM); }, -3, "Called: FSOUND_Stream_GetTime(" + s + ") = -3\n"},
        {[] { return sound_stream_get_length_ms(fake::STREAM); }, 61234,
         "Called: FSOUND_Stream_GetLengthMs(" + s + ") = 61234\n"},
        {[] { return sound_stream_stop(fake::STREAM); }, 1, "Called: FSOUND_Stream_Stop(" + s + ") = 1\n"},
        {[] { return sound_stream_close(nullptr); }, 1,
         "Called: FSOUND_Stream_Close(" + pointer_text(nullptr) + ") = 1\n"},
        {[] {
             sound_close();
             return 0L;
         },
         0, "Called: FSOUND_Close()"},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.trace);
        DebugCaptureC capture;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(capture.text(), c.trace);
    }
}

// Rule: with ZORBANEX_SOUND_TRACE naming a file, every text is appended to
// it as well; without it, or when the file cannot be opened, the texts go
// to the debug sink only.
TEST_F(SoundBindingTest, TraceFileReceivesTheSameTexts)
{
    ASSERT_TRUE(bind_sound_library(fake::lookup));
    TempDirC dir;
    const std::string trace = dir.file("stubs.txt");
    write_bytes(trace, {'o', 'l', 'd', '\n'});

    DebugCaptureC capture;
    zxtest::set_environment("ZORBANEX_SOUND_TRACE", trace);
    sound_init(44100, 32, 0);
    sound_close();
    EXPECT_EQ(capture.text(), "Called: FSOUND_Init(44100, 32, 0) = 1\nCalled: FSOUND_Close()");
    EXPECT_EQ(read_text(trace), "old\n" + capture.text());

    capture.clear();
    zxtest::set_environment("ZORBANEX_SOUND_TRACE", dir.file("no-folder/stubs.txt"));
    EXPECT_EQ(sound_get_error(), 0);
    EXPECT_EQ(capture.text(), "Called: FSOUND_GetError() = 0\n");

    zxtest::set_environment("ZORBANEX_SOUND_TRACE", std::nullopt);
    sound_get_error();
    EXPECT_EQ(read_text(trace), "old\nCalled: FSOUND_Init(44100, 32, 0) = 1\nCalled: FSOUND_Close()");
}

// Rule: trace_write takes texts of any length.
TEST_F(SoundBindingTest, TraceWriteHasNoLengthLimit)
{
    DebugCaptureC capture;
    const std::string longName(5000, 'n');
    trace_write("Called: %s", longName.c_str());
    EXPECT_EQ(capture.text(), "Called: " + longName);
}

// Rule: the built library binds by its plain export names.
TEST_F(SoundBindingTest, BuiltLibraryBinds)
{
    const LibraryC& library = fmod_library();
    ASSERT_TRUE(library.is_open()) << library.last_error();
    EXPECT_TRUE(bind_sound_library([&library](const char* name) { return library.symbol(name); }));
    for (const char* name : SOUND_EXPORT_NAMES)
        EXPECT_NE(library.symbol(name), nullptr) << name;
}
