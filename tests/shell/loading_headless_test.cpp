// Without a display the load still runs, behind no window, and its messages
// are still presented on the main thread after the join.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/message_sink.h"
#include "shell/display.h"
#include "shell/loading_window.h"

namespace zx {
namespace {

class LoadingHeadlessTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so what is removed here has to be put back for
    // the tests that run later.
    void SetUp() override
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            // The value is copied into a string before unsetenv, which may invalidate the pointer
            // from getenv. A variable that was not set is not saved, so TearDown leaves it unset.
            if (const char* value = std::getenv(name))
                m_rSaved.emplace_back(name, value);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_rSaved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> m_rSaved;
};

TEST_F(LoadingHeadlessTest, RunsTheLoadAndDefersItsMessages)
{
    EXPECT_FALSE(display_available());
    MessageRecorderC recorder;
    const std::thread::id main_thread = std::this_thread::get_id();
    bool on_worker = false;
    // The starting value 99 differs from the expected 0, so the check below also proves that the
    // load ran and took its count.
    size_t seen_during_load = 99;
    const int32_t result = run_with_loading_window("kestrune", {}, [&](const ProgressF& progress) {
        on_worker = std::this_thread::get_id() != main_thread;
        // Values below 0 and above 1 are reported too, and the load must get through them with no
        // window to show them.
        for (const float value : {-1.0f, 0.5f, 2.0f})
            progress(value);
        show_message("Load Error", "unknown class", MessageIconE::ERROR);
        // Counted on the worker right after its message: 0 means the message was held and did not
        // reach the recorder from this thread.
        seen_during_load = recorder.messages().size();
        return 5;
    });
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(on_worker);
    EXPECT_EQ(seen_during_load, 0u);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].m_sCaption, "Load Error");
    EXPECT_EQ(recorder.messages()[0].m_sText, "unknown class");
}

} // namespace
} // namespace zx
