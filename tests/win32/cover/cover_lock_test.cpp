// The cover shown over the desktop: its rectangle, its focus, its pictures,
// and a whole lock sequence whose picture cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/lock_sequences.h"
#include "lockscreen/win32/side_actions.h"
#include "tests/win32/cover/cover_test_support.h"

namespace fernshade::win32 {
namespace {

using testing::CoverFrame;
using testing::pumpMessages;
using testing::pumpUntil;
using testing::resourcesFolder;
using testing::waitForPicture;

struct Dpi {
    int x = 96;
    int y = 96;
};

Dpi screenDpi() {
    Dpi dpi;
    HDC dc = GetDC(nullptr);
    dpi.x = GetDeviceCaps(dc, LOGPIXELSX);
    dpi.y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

// Twips as pixels, unrounded: the expectations do not lean on the code under test.
double pixelsOf(double twips, int dpi) { return twips * dpi / 1440.0; }

RECT windowRect(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect;
}

class CoverShown : public ::testing::Test {
protected:
    CoverShown() : cover(settings, {[](std::int16_t) {}, [] { return true; }}), frame(cover) {
        cover.setPictureFolder(resourcesFolder());
    }
    ~CoverShown() override { cover.hideCover(); }

    Settings settings;
    CoverWindow cover;
    CoverFrame frame;
};

TEST_F(CoverShown, ShowCoverFillsTheVirtualScreenTopmost) {
    cover.showCover();
    pumpMessages();
    ASSERT_TRUE(IsWindowVisible(frame.hwnd));
    EXPECT_TRUE(GetWindowLongPtrA(frame.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const RECT rect = windowRect(frame.hwnd);
    EXPECT_EQ(rect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(rect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    BOOL running = FALSE;
    // Wine may not keep this flag; where it does, it is set.
    if (SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0)) {
        EXPECT_TRUE(running);
    }

    cover.hideCover();
    EXPECT_FALSE(IsWindowVisible(frame.hwnd));
}

TEST_F(CoverShown, PromptSitsAtThePrimaryScreensBottomRight) {
    cover.showCover();
    pumpMessages();
    const Dpi dpi = screenDpi();
    const int screenRight = GetSystemMetrics(SM_CXSCREEN);
    const int screenBottom = GetSystemMetrics(SM_CYSCREEN);
    const RECT box = windowRect(cover.txtPassword());
    const RECT label = windowRect(cover.label1());
    const RECT warning = windowRect(cover.lbLastAttempt());
    // Screen coordinates: the primary screen starts at (0, 0) whatever the cover's origin.
    EXPECT_NEAR(screenRight - box.right, pixelsOf(550, dpi.x), 1);
    EXPECT_NEAR(screenBottom - label.bottom, pixelsOf(200, dpi.y), 1);
    EXPECT_EQ(label.top, box.top);
    EXPECT_NEAR(label.right, box.left, 1);
    EXPECT_EQ(warning.left, label.left);
    EXPECT_NEAR(label.top - warning.top, pixelsOf(270, dpi.y), 1);
    EXPECT_NEAR(label.right - label.left, pixelsOf(1095, dpi.x), 0.5);
    EXPECT_NEAR(box.bottom - box.top, pixelsOf(315, dpi.y), 0.5);
}

TEST_F(CoverShown, FocusStaysInTheBoxWhileThePromptShows) {
    cover.showCover();
    // The window manager activates the new cover in its own time; the tick asks again until it has.
    ASSERT_TRUE(pumpUntil([&] {
        cover.focusCover();
        return GetFocus() == frame.hwnd;
    }));

    PostMessageA(frame.hwnd, WM_CHAR, 'k', 1);
    pumpMessages();
    ASSERT_TRUE(cover.promptVisible());
    // Focus events of the window manager may still be on their way; the next tick settles them.
    ASSERT_TRUE(pumpUntil([&] {
        cover.focusCover();
        return GetFocus() == cover.txtPassword();
    }));
    for (int tick = 0; tick < 5; ++tick) {
        cover.allwaysOnTop();
        cover.focusCover();
        EXPECT_EQ(GetFocus(), cover.txtPassword()) << tick;
        // Between ticks nothing of ours moves the focus; only the window manager may take the
        // whole window away, late, and then the next tick fetches it back.
        pumpMessages();
        EXPECT_TRUE(GetFocus() == cover.txtPassword() || GetForegroundWindow() != frame.hwnd)
            << tick << ": focus on " << GetFocus();
    }
    // The caret was not moved by the ticks: a next letter lands after the first.
    PostMessageA(cover.txtPassword(), WM_CHAR, 'l', 1);
    pumpMessages();
    EXPECT_EQ(cover.passwordText(), "kl");

    // The cover itself took the focus back for a moment: the tick returns it to the box.
    SetFocus(frame.hwnd);
    cover.focusCover();
    EXPECT_EQ(GetFocus(), cover.txtPassword());
}

TEST_F(CoverShown, MinimisingHidesTheCover) {
    cover.showCover();
    pumpMessages();
    ShowWindow(frame.hwnd, SW_MINIMIZE);
    pumpMessages();
    EXPECT_FALSE(IsWindowVisible(frame.hwnd));
    cover.allwaysOnTop();  // the next locked tick
    EXPECT_TRUE(IsWindowVisible(frame.hwnd));
}

// Requests another program can make of any window: one locked tick later the
// cover is back, restored, topmost and whole.
TEST_F(CoverShown, NextTickUndoesEveryMinimiseOrHideRequest) {
    const struct {
        const char* name;
        int show;
    } requests[] = {{"minimise", SW_MINIMIZE},
                    {"minimise without activation", SW_SHOWMINNOACTIVE},
                    {"minimise, next window active", SW_FORCEMINIMIZE},
                    {"hide", SW_HIDE},
                    {"minimise then hide", -1}};
    const PixelRect expected = CoverWindow::coverRect();
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        cover.showCover();
        pumpMessages();
        if (request.show < 0) {
            ShowWindowAsync(frame.hwnd, SW_MINIMIZE);
            pumpMessages();
            ShowWindowAsync(frame.hwnd, SW_HIDE);
        } else {
            ShowWindowAsync(frame.hwnd, request.show);
        }
        pumpMessages();
        cover.allwaysOnTop();
        pumpMessages();
        EXPECT_FALSE(IsIconic(frame.hwnd));
        EXPECT_TRUE(IsWindowVisible(frame.hwnd));
        EXPECT_TRUE(GetWindowLongPtrA(frame.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
        const RECT rect = windowRect(frame.hwnd);
        EXPECT_EQ(rect.left, expected.left);
        EXPECT_EQ(rect.right - rect.left, expected.width);
        EXPECT_EQ(rect.bottom - rect.top, expected.height);
    }
}

TEST_F(CoverShown, SystemCommandsCannotMinimiseMoveOrCloseTheCover) {
    cover.showCover();
    pumpMessages();
    for (WPARAM command : {SC_MINIMIZE, SC_CLOSE, SC_MOVE, SC_SIZE}) {
        SendMessageA(frame.hwnd, WM_SYSCOMMAND, command, 0);
        pumpMessages();
        EXPECT_FALSE(IsIconic(frame.hwnd)) << command;
        EXPECT_TRUE(IsWindowVisible(frame.hwnd)) << command;
        EXPECT_TRUE(IsWindow(frame.hwnd)) << command;
    }
}

// The cover is a window of its own: a close request posted to it by another
// program, while it is up or while it waits hidden for the next lock, ends nothing.
TEST_F(CoverShown, ACloseRequestLeavesTheCoverUpOrReady) {
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "hidden");
        if (up) cover.showCover();
        PostMessageA(frame.hwnd, WM_CLOSE, 0, 0);
        pumpMessages();
        ASSERT_TRUE(IsWindow(frame.hwnd));
        EXPECT_EQ(cover.hwnd(), frame.hwnd);
        EXPECT_EQ(IsWindowVisible(frame.hwnd) != FALSE, up);
        cover.hideCover();
    }
    EXPECT_TRUE(cover.showCover());
}

TEST_F(CoverShown, ProgramPictureIsFittedAndCentredOnThePrimaryScreen) {
    settings.Background = 0;
    cover.loadLockBackground();
    cover.showCover();
    ASSERT_TRUE(waitForPicture(cover));
    const auto natural = cover.background().naturalSize();
    ASSERT_TRUE(natural.has_value()) << resourcesFolder();
    // 800 x 600 pixels at 96 per inch.
    EXPECT_NEAR(static_cast<double>(natural->width), 800 * 2540 / 96.0, 1);
    EXPECT_NEAR(static_cast<double>(natural->height), 600 * 2540 / 96.0, 1);

    ASSERT_TRUE(IsWindowVisible(cover.imgMain()));
    // Its natural size in HIMETRIC taken as twips, shrunk with its proportions kept into the
    // screen less 1800 twips each way; never enlarged.
    const Dpi dpi = screenDpi();
    const double boxWidth = GetSystemMetrics(SM_CXSCREEN) - pixelsOf(1800, dpi.x);
    const double boxHeight = GetSystemMetrics(SM_CYSCREEN) - pixelsOf(1800, dpi.y);
    const double naturalWidth = pixelsOf(800 * 2540 / 96.0, dpi.x);
    const double naturalHeight = pixelsOf(600 * 2540 / 96.0, dpi.y);
    const double scale = std::min({1.0, boxWidth / naturalWidth, boxHeight / naturalHeight});
    const RECT picture = windowRect(cover.imgMain());
    EXPECT_NEAR(picture.right - picture.left, naturalWidth * scale, 1);
    EXPECT_NEAR(picture.bottom - picture.top, naturalHeight * scale, 1);
    EXPECT_NEAR(picture.left + picture.right, GetSystemMetrics(SM_CXSCREEN), 2);
    EXPECT_NEAR(picture.top + picture.bottom, GetSystemMetrics(SM_CYSCREEN), 2);
    // The mouse goes through the picture to the cover.
    EXPECT_EQ(SendMessageA(cover.imgMain(), WM_NCHITTEST, 0, MAKELPARAM(picture.left + 5, picture.top + 5)),
              HTTRANSPARENT);
}

TEST_F(CoverShown, SmallPictureKeepsItsSizeWhenItJumps) {
    settings.Background = 1;
    cover.loadLockBackground();
    cover.showCover();
    ASSERT_TRUE(waitForPicture(cover));
    ASSERT_TRUE(cover.background().naturalSize().has_value());
    const RECT before = windowRect(cover.imgMain());
    // The small picture, 256 pixels square, at a fifth of its size below 15400 twips of screen
    // width, a quarter below 19300, else 0.32.
    const Dpi dpi = screenDpi();
    const double screenTwips = GetSystemMetrics(SM_CXSCREEN) * 1440.0 / dpi.x;
    const double factor = screenTwips < 15400 ? 0.2 : screenTwips < 19300 ? 0.25 : 0.32;
    EXPECT_NEAR(before.right - before.left, pixelsOf(256 * 2540 / 96.0, dpi.x) * factor, 1);
    EXPECT_GE(before.left, 0);
    EXPECT_LE(before.right, GetSystemMetrics(SM_CXSCREEN));

    bool moved = false;
    for (int jump = 0; jump < 3 && !moved; ++jump) {
        for (int tick = 0; tick < kTicksPerJump; ++tick) cover.moveBackground();
        const RECT after = windowRect(cover.imgMain());
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_TRUE(IsWindowVisible(cover.imgMain()));
        moved = after.left != before.left || after.top != before.top;
    }
    EXPECT_TRUE(moved);
}

// ---- a whole lock whose picture cannot be loaded ----

struct RecordingLog : LogPort {
    std::vector<std::string> lines;
    void writeLog(std::string_view event) override { lines.emplace_back(event); }
};
struct RecordingHooks : InputHookPort {
    bool blocked = false;
    void listenOnMouseNow(bool) override {}
    bool getActivity() override { return false; }
    void blockKey(bool on) override { blocked = on; }
};
struct RecordingPolicies : LockPoliciesPort {
    int applied = 0;
    std::vector<std::string> applyLockPolicies() override {
        ++applied;
        return {};
    }
    void clearLockPolicies() override {}
};
struct NoWorkstationLock : WorkstationLockPort {
    void lockWorkStation() override { ADD_FAILURE() << "the cover path must not use Windows' lock"; }
};
struct NoSessionEnd : SessionEndPort {
    void forcedLogoff() override {}
};
struct NoPrompt : AccessPromptPort {
    std::string showAccessPrompt() override { return "Cancel"; }
    void showInformation(const std::string&) override {}
};
struct NoPassword : PasswordCheckPort {
    bool isUserPassword(const std::string&) override { return false; }
};

// The lock and unlock sequences over the real cover and side actions, the
// other ports recording.
struct LockRig {
    LockRig(Settings& settings, CoverWindow& cover, HWND frame, SideActionsShell shell = SideActionsShell::windows())
        : sideActions(settings, std::move(shell)),
          attempts(settings, {log, cover, sessionEnd, prompt, password, hooks}),
          sequences(settings, {log, cover, sideActions, hooks, policies, workstation}, attempts) {
        sideActions.attach(frame);
    }
    RecordingLog log;
    RecordingHooks hooks;
    RecordingPolicies policies;
    NoWorkstationLock workstation;
    NoSessionEnd sessionEnd;
    NoPrompt prompt;
    NoPassword password;
    SideActions sideActions;
    PasswordAttempts attempts;
    LockSequences sequences;
};

std::string writeBrokenPicture() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "fernshade-broken.jpg";
    std::ofstream(path, std::ios::binary) << "\xFF\xD8\xFF\xE0 this is not really a picture";
    return path;
}

TEST_F(CoverShown, APictureThatCannotBeLoadedStillLocksBehindAPlainCover) {
    const std::string broken = writeBrokenPicture();
    struct Case {
        std::int32_t background;
        std::string path;
        std::string folder;
    };
    const Case cases[] = {
        {2, "C:\\no such folder\\gone.jpg", resourcesFolder()},
        {2, broken, resourcesFolder()},
        {2, "", resourcesFolder()},
        {0, "", "C:\\no such folder"},
        {1, "", "C:\\no such folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        SCOPED_TRACE(c.path);
        // A picture from an earlier lock must not linger.
        settings.Background = 0;
        cover.setPictureFolder(resourcesFolder());
        cover.loadLockBackground();
        ASSERT_TRUE(waitForPicture(cover));
        ASSERT_TRUE(cover.background().naturalSize().has_value());

        settings.Background = c.background;
        settings.BackgroundPath = c.path;
        cover.setPictureFolder(c.folder);
        LockRig rig(settings, cover, frame.hwnd);
        const RecordingLog& log = rig.log;
        const RecordingHooks& hooks = rig.hooks;
        const RecordingPolicies& policies = rig.policies;
        LockSequences& sequences = rig.sequences;

        EXPECT_TRUE(sequences.lockComputer());
        ASSERT_TRUE(waitForPicture(cover));

        EXPECT_EQ(log.lines, std::vector<std::string>{"COMPUTER LOCKED"});
        EXPECT_TRUE(hooks.blocked);
        EXPECT_EQ(policies.applied, 1);
        EXPECT_TRUE(IsWindowVisible(frame.hwnd));
        const RECT rect = windowRect(frame.hwnd);
        EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        EXPECT_FALSE(IsWindowVisible(cover.imgMain()));
        EXPECT_FALSE(cover.background().naturalSize().has_value());
        for (int tick = 0; tick < kTicksPerJump; ++tick) cover.moveBackground();
        EXPECT_FALSE(IsWindowVisible(cover.imgMain()));

        sequences.unlockComputer();
        pumpMessages();
        EXPECT_FALSE(IsWindowVisible(frame.hwnd));
        EXPECT_FALSE(hooks.blocked);
    }
    DeleteFileA(broken.c_str());
}

// The cover never waits for its picture or for the lock's command line: it is
// up when the lock returns, the picture comes when it has been read, and a
// command line that hangs in the shell hangs alone.
TEST_F(CoverShown, TheCoverComesAtOnceThePictureWhenReadAndAHangingCommandAlone) {
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> opened{false};
    SideActionsShell shell;
    shell.playSound = [](const std::string&) {};
    shell.open = [&](const std::string&, const std::string&, const std::string&) {
        WaitForSingleObject(release, 30000);  // a network path that does not answer
        opened = true;
        return std::intptr_t{42};
    };
    settings.Background = 0;
    settings.ActionLock = "\\\\unreachable\\share\\lock.cmd";
    LockRig rig(settings, cover, frame.hwnd, shell);
    RecordingHooks& hooks = rig.hooks;
    LockSequences& sequences = rig.sequences;

    EXPECT_TRUE(sequences.lockComputer());
    EXPECT_TRUE(IsWindowVisible(frame.hwnd));
    EXPECT_TRUE(cover.coverUp());
    EXPECT_TRUE(hooks.blocked);
    EXPECT_FALSE(opened) << "the lock waited for the command line";
    EXPECT_TRUE(cover.pictureLoading());
    EXPECT_FALSE(IsWindowVisible(cover.imgMain())) << "the lock waited for the picture";

    ASSERT_TRUE(waitForPicture(cover));
    EXPECT_TRUE(IsWindowVisible(cover.imgMain()));
    EXPECT_TRUE(cover.background().naturalSize().has_value());

    SetEvent(release);
    EXPECT_TRUE(pumpUntil([&] { return opened.load(); }));
    sequences.unlockComputer();
    pumpMessages();
    EXPECT_FALSE(IsWindowVisible(frame.hwnd));
    CloseHandle(release);
}

// A picture still being read when the desk is opened again never shows up on
// a later cover in place of that cover's own.
TEST_F(CoverShown, APictureReadForAnEndedLockIsDropped) {
    settings.Background = 0;
    cover.loadLockBackground();
    cover.showCover();
    cover.hideCover();
    EXPECT_FALSE(cover.pictureLoading());
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(cover.background().naturalSize().has_value());
    EXPECT_FALSE(IsWindowVisible(cover.imgMain()));
}

TEST(CoverNotAttached, ShowCoverSaysTheCoverIsNotUp) {
    Settings settings;
    CoverWindow lone(settings, {});
    EXPECT_FALSE(lone.showCover());
    EXPECT_FALSE(lone.coverUp());
}

}  // namespace
}  // namespace fernshade::win32
