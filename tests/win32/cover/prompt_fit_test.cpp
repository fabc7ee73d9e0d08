// Every word of the cover's prompt readable: "Password:", the box, the warning
// and the notice of a wait before a check, measured in the prompt's own font,
// fit their controls and lie on the primary monitor, at the screen's
// resolution (ctest runs them again at 120, 144 and 192 dpi through at_dpi.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/win32/cover/cover_test_support.h"
#include "tests/win32/dialogs/text_fit_check.h"

namespace fernshade::win32 {
namespace {

using testing::CoverFrame;
using testing::pumpMessages;

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT primaryMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

RECT onScreen(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    return rect;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

class PromptFit : public ::testing::Test {
protected:
    ~PromptFit() override {
        cover.hidePrompt();
        cover.stopPromptTimer();
        cover.hideCover();
        cover.showCursor(false);  // the prompt's offer showed it
        pumpMessages();
    }

    // The prompt as a person sees it after five wrong passwords: the warning,
    // the box holding a password, and the notice of the longest wait.
    void showPromptWaitingForItsCheck(const std::string& warning) {
        cover.allwaysOnTop();
        cover.setLastAttempt(warning);
        PostMessageA(frame.hwnd, WM_CHAR, 'p', 1);
        pumpMessages();
        PostMessageA(cover.txtPassword(), WM_CHAR, '\r', 1);
        pumpMessages();
    }

    Settings settings;
    CoverWindow cover{settings, {[](std::int16_t) {}, [] { return true; }, [] { return 30000u; }}};
    CoverFrame frame{cover};
};

TEST_F(PromptFit, EveryWordFitsOnThePrimaryMonitor) {
    for (const char* warning : {"Last logon attempt before logoff!", "Logoff!"}) {
        SCOPED_TRACE(warning);
        showPromptWaitingForItsCheck(warning);
        ASSERT_TRUE(cover.checkWaiting());
        ASSERT_TRUE(IsWindowVisible(cover.lbCheckWait()));
        EXPECT_EQ(joined(fernshade::testing::textFitProblems(frame.hwnd, screenDpi(),
                                                             fernshade::testing::WindowRoom::WholeScreen)),
                  "");
        const RECT primary = primaryMonitor();
        for (HWND control : {cover.label1(), cover.txtPassword(), cover.lbLastAttempt(), cover.lbCheckWait()}) {
            const RECT r = onScreen(control);
            EXPECT_TRUE(r.left >= primary.left && r.top >= primary.top && r.right <= primary.right &&
                        r.bottom <= primary.bottom)
                << fernshade::testing::describe(control) << " at " << fernshade::testing::rectText(r)
                << ", not on the primary monitor " << fernshade::testing::rectText(primary);
        }
        // The notice stands above the warning, the warning above the prompt.
        EXPECT_LE(onScreen(cover.lbCheckWait()).bottom, onScreen(cover.lbLastAttempt()).top);
        EXPECT_LE(onScreen(cover.lbLastAttempt()).bottom, onScreen(cover.label1()).top);
        cover.hidePrompt();
    }
}

// Where the texts fit, the prompt stands exactly where its grid puts it.
TEST_F(PromptFit, NothingMovesWhereTheTextFits) {
    showPromptWaitingForItsCheck("Logoff!");
    const int dpi = screenDpi();
    const RECT primary = primaryMonitor();
    const TwipSize screen{pixelsToTwips(primary.right - primary.left, dpi),
                          pixelsToTwips(primary.bottom - primary.top, dpi)};
    const PromptLayout grid = placePasswordPrompt(screen);
    struct Case {
        HWND control;
        TwipPoint at;
        TwipSize size;
    };
    for (const Case& c : {Case{cover.label1(), grid.label1, kLabel1Size},
                          Case{cover.txtPassword(), grid.txtPassword, kTxtPasswordSize}}) {
        SCOPED_TRACE(fernshade::testing::describe(c.control));
        const RECT r = onScreen(c.control);
        EXPECT_EQ(r.left, twipsToPixels(c.at.left, dpi));
        EXPECT_EQ(r.top, twipsToPixels(c.at.top, dpi));
        EXPECT_EQ(r.right - r.left, twipsToPixels(static_cast<double>(c.size.width), dpi));
        EXPECT_EQ(r.bottom - r.top, twipsToPixels(static_cast<double>(c.size.height), dpi));
    }
    const RECT warning = onScreen(cover.lbLastAttempt());
    EXPECT_EQ(warning.left, twipsToPixels(grid.lbLastAttempt.left, dpi));
    EXPECT_EQ(warning.top, twipsToPixels(grid.lbLastAttempt.top, dpi));
}

// Under at_dpi.sh: unless the screen really is at the asked resolution, the
// checks above would prove nothing.
TEST(PromptFitResolution, TheScreenIsAtTheAskedResolution) {
    char asked[16] = {};
    if (!GetEnvironmentVariableA("FERNSHADE_TEST_DPI", asked, sizeof asked)) GTEST_SKIP() << "no resolution asked";
    EXPECT_EQ(screenDpi(), std::atoi(asked));
}

}  // namespace
}  // namespace fernshade::win32
