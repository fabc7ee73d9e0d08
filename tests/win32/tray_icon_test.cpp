// The tray icon against Wine's real notification area.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/win32/tray_icon.h"

namespace fernshade::win32 {
namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Fernshade.TrayIconTest";
        // The result is ignored: from the second test on, the class is already registered, and
        // creation uses it.
        RegisterClassA(&wc);
        // A hidden zero-size popup only gives the icon an owner window.
        owner = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                                nullptr);
        ASSERT_NE(owner, nullptr);
        closed = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
        open = LoadIconA(nullptr, MAKEINTRESOURCEA(32516));    // IDI_INFORMATION
    }
    void TearDown() override {
        if (tray.added()) tray.remove();
        DestroyWindow(owner);
    }
    // The shell knows the icon when it accepts a change to it.
    bool shellHasIcon() {
        // Takes a copy of the tray's record with only NIF_TIP set, so NIM_MODIFY changes nothing
        // visible but fails if the shell lacks the icon.
        NOTIFYICONDATAA probe = tray.data();
        probe.uFlags = NIF_TIP;
        return Shell_NotifyIconA(NIM_MODIFY, &probe) != FALSE;
    }

    HWND owner = nullptr;
    HICON closed = nullptr;
    HICON open = nullptr;
    TrayIcon tray;
};

TEST_F(TrayIconTest, RecordIsTheShellsFirstFormWithAPaddedTip) {
    tray.fill(owner, closed);
    const NOTIFYICONDATAA& data = tray.data();
    // The record uses the first, smallest form of the structure, which is 88 bytes in a 32-bit
    // build.
    EXPECT_EQ(data.cbSize, NOTIFYICONDATAA_V1_SIZE);
#ifndef _WIN64
    EXPECT_EQ(data.cbSize, 88u);
#endif
    EXPECT_EQ(data.uID, 1u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, TrayIcon::kCallbackMessage);
    // The callback uses its own message, not a mouse message id.
    EXPECT_NE(data.uCallbackMessage, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_STREQ(data.szTip, "Bluetooth PC Fernshade!");
    // The tip's 23 characters end with NUL at index 23, and indexes 24 through 63 of the 64-byte
    // field hold spaces.
    for (int i = 24; i < 64; ++i) EXPECT_EQ(data.szTip[i], ' ') << i;
}

TEST_F(TrayIconTest, ATipIsCutToTheRecordAndKeptAcrossAShellRestart) {
    tray.fill(owner, closed);
    tray.add();
    const std::string longTip = "Bluetooth PC Fernshade! - protecting - " + std::string(40, 'x');
    tray.setTip(longTip);
    // A longer tip is cut to 63 characters, leaving room for its NUL.
    EXPECT_EQ(std::string(tray.data().szTip), longTip.substr(0, 63));
    EXPECT_TRUE(shellHasIcon());

    tray.setTip("Bluetooth PC Fernshade! - protection off");
    EXPECT_STREQ(tray.data().szTip, "Bluetooth PC Fernshade! - protection off");
    // The 40-character tip ends at index 40, and the rest of the field is padded with spaces again
    // after the longer tip.
    for (int i = 41; i < 64; ++i) EXPECT_EQ(tray.data().szTip[i], ' ') << i;

    NOTIFYICONDATAA forget = tray.data();
    Shell_NotifyIconA(NIM_DELETE, &forget);
    // The re-added icon carries the last tip set, not the first one.
    tray.handleTaskbarCreated(RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_TRUE(shellHasIcon());
    EXPECT_STREQ(tray.data().szTip, "Bluetooth PC Fernshade! - protection off");
}

TEST_F(TrayIconTest, ExplorerRestartAddsTheIconAgainWithItsCurrentPadlock) {
    tray.fill(owner, closed);
    tray.add();
    ASSERT_TRUE(shellHasIcon());
    tray.changeIcon(open);

    // A restarted shell has forgotten every icon, then broadcasts "TaskbarCreated".
    NOTIFYICONDATAA forget = tray.data();
    Shell_NotifyIconA(NIM_DELETE, &forget);
    ASSERT_FALSE(shellHasIcon());
    // Returns true only for the registered TaskbarCreated message, and then adds the icon again
    // with the padlock last set.
    EXPECT_TRUE(tray.handleTaskbarCreated(RegisterWindowMessageA("TaskbarCreated")));
    EXPECT_TRUE(shellHasIcon());
    EXPECT_EQ(tray.data().hIcon, open);

    // Any other message id returns false.
    EXPECT_FALSE(tray.handleTaskbarCreated(WM_USER + 77));
}

TEST_F(TrayIconTest, ARemovedIconStaysRemovedAfterAShellRestart) {
    tray.fill(owner, closed);
    tray.add();
    tray.remove();
    // Once removed, the icon is not re-added by the shell's restart message.
    tray.handleTaskbarCreated(RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_FALSE(shellHasIcon());
}

}  // namespace
}  // namespace fernshade::win32
