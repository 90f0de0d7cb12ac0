// The player's message presenter on Windows: a real message box with the
// caption, text (UTF-8 turned into UTF-16) and icon of the message, closed
// here by a watcher thread as a user would close it; off the installing
// thread the message goes to standard error instead.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "foundation/message_sink.h"
#include "foundation/utf16.h"
#include "shell/message_presenter.h"

namespace zx {
namespace {

// What the watcher saw of the box it closed.
struct BoxC {
    bool m_bFound = false;
    std::wstring m_sText;
    HICON m_hIcon = nullptr;
    HWND m_hOwner = nullptr;
};

class MessagePresenterWin32Test : public ::testing::Test {
protected:
    void SetUp() override { m_fPrevious = set_message_presenter({}); }
    void TearDown() override { set_message_presenter(m_fPrevious); }
    MessagePresenterF m_fPrevious;
};

// The icon a visible icon control of the box shows, if any: the control's
// number differs between Windows versions.
HICON shown_icon(HWND box)
{
    HICON icon = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 16);
            const auto type = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & SS_TYPEMASK;
            if (CompareStringOrdinal(name, -1, L"Static", -1, TRUE) != CSTR_EQUAL || type != SS_ICON ||
                !IsWindowVisible(child))
                return TRUE;
            *reinterpret_cast<HICON*>(out) = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            return *reinterpret_cast<HICON*>(out) == nullptr;
        },
        reinterpret_cast<LPARAM>(&icon));
    return icon;
}

// Looks for a box captioned `caption` for up to `wait_ms`, reads it and
// presses its OK button.
std::thread watch_box(const std::wstring& caption, int wait_ms, BoxC* box)
{
    return std::thread([caption, wait_ms, box] {
        for (int waited = 0; waited < wait_ms; waited += 10) {
            HWND window = FindWindowW(L"#32770", caption.c_str());
            if (window && IsWindowVisible(window)) {
                box->m_bFound = true;
                box->m_hOwner = GetWindow(window, GW_OWNER);
                wchar_t text[256] = {};
                GetDlgItemTextW(window, 0xFFFF, text, 256); // the box's text control
                box->m_sText = text;
                box->m_hIcon = shown_icon(window);
                PostMessageW(window, WM_COMMAND, IDOK, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

TEST_F(MessagePresenterWin32Test, ShowsABoxWithTheCaptionTextAndIconUntilClosed)
{
    install_message_presenter();
    struct CaseC {
        const char* m_pCaption;
        const char* m_pText;
        MessageIconE m_eIcon;
        int m_iStockIcon; // IDI_WARNING 32515, IDI_ERROR 32513; 0: none
    };
    const CaseC cases[] = {
        {"Fatal Error", "zug.dll failed to be loaded.", MessageIconE::WARNING, 32515},
        {"Load Error", "Datei \xC3\xBC" "ber \xE2\x82\xAC 5", MessageIconE::ERROR, 32513},
        {"Error", "Could not initialise graphics device (init fullscreen).", MessageIconE::NONE, 0},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pCaption);
        BoxC box;
        std::thread watcher = watch_box(utf8_to_wide(c.m_pCaption), 4000, &box);
        const auto start = std::chrono::steady_clock::now();
        show_message(c.m_pCaption, c.m_pText, c.m_eIcon);
        const auto shown = std::chrono::steady_clock::now() - start;
        watcher.join();
        ASSERT_TRUE(box.m_bFound) << "no box";
        EXPECT_EQ(box.m_sText, utf8_to_wide(c.m_pText));
        EXPECT_EQ(box.m_hOwner, nullptr);
        if (c.m_iStockIcon)
            EXPECT_EQ(box.m_hIcon, LoadIconW(nullptr, MAKEINTRESOURCEW(c.m_iStockIcon)));
        else
            EXPECT_EQ(box.m_hIcon, nullptr);
        EXPECT_LT(shown, std::chrono::seconds(4)); // returned once closed
    }
}

TEST_F(MessagePresenterWin32Test, WritesToStandardErrorOffTheInstallingThread)
{
    install_message_presenter();
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    const int saved = _dup(2);
    ASSERT_GE(saved, 0);
    _dup2(_fileno(sink), 2);

    BoxC box;
    std::thread watcher = watch_box(L"FMOD Error", 300, &box);
    std::thread([] { show_message("FMOD Error", "Unknown error.", MessageIconE::ERROR); }).join();
    watcher.join();

    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::rewind(sink);
    char line[128] = {};
    const size_t got = std::fread(line, 1, sizeof(line) - 1, sink);
    std::fclose(sink);
    EXPECT_FALSE(box.m_bFound);
    EXPECT_EQ(std::string(line, got), "FMOD Error: Unknown error.\n");
}

} // namespace
} // namespace zx
