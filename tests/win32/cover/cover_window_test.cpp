// The cover's password prompt, offered by mouse and keyboard and withdrawn by
// Timer2, on a real window whose messages go through CoverWindow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/cover/cover_test_support.h"

namespace fernshade::win32 {
namespace {

using testing::CoverFrame;
using testing::cursorCount;
using testing::pumpMessages;
using testing::pumpUntil;

class CoverPrompt : public ::testing::Test {
protected:
    CoverPrompt()
        : cover(settings, {[this](std::int16_t key) { keys.push_back(key); }, [this] { return locked; }}),
          frame(cover) {}

    void moveMouse(int times) {
        for (int i = 0; i < times; ++i) PostMessageA(frame.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(20 + i, 30));
        pumpMessages();
    }
    void typeOnCover(char c) {
        PostMessageA(frame.hwnd, WM_CHAR, static_cast<unsigned char>(c), 1);
        pumpMessages();
    }
    void typeInBox(const std::string& text) {
        for (char c : text) PostMessageA(cover.txtPassword(), WM_CHAR, static_cast<unsigned char>(c), 1);
        pumpMessages();
    }
    bool visible(HWND control) const { return (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

    Settings settings;
    bool locked = true;
    std::vector<std::int16_t> keys;
    CoverWindow cover;
    CoverFrame frame;
};

TEST_F(CoverPrompt, NinthMouseMoveWhileLockedOffersTheEmptyPrompt) {
    const int cursorBefore = cursorCount();
    moveMouse(8);
    EXPECT_FALSE(cover.promptVisible());
    EXPECT_FALSE(visible(cover.label1()));
    EXPECT_EQ(cover.coverMouseMoves(), 8);

    moveMouse(1);
    EXPECT_TRUE(cover.promptVisible());
    EXPECT_TRUE(visible(cover.label1()));
    EXPECT_EQ(cover.passwordText(), "");
    EXPECT_EQ(cover.coverMouseMoves(), 0);
    EXPECT_EQ(cursorCount(), cursorBefore + 1);  // the cursor comes back for the prompt
    EXPECT_TRUE(keys.empty());
    // Timer2 runs: stopping it finds it.
    EXPECT_TRUE(KillTimer(frame.hwnd, static_cast<UINT_PTR>(CoverTimer::Timer2)));
}

TEST_F(CoverPrompt, MovesWhileUnlockedCountTowardTheNextLock) {
    locked = false;
    moveMouse(12);
    EXPECT_FALSE(cover.promptVisible());
    EXPECT_EQ(cover.coverMouseMoves(), 12);

    locked = true;
    moveMouse(1);  // already past eight: the first locked move offers it
    EXPECT_TRUE(cover.promptVisible());
    EXPECT_EQ(cover.coverMouseMoves(), 0);

    // Moves over a visible prompt only count; nine of them change nothing.
    typeInBox("ab");
    moveMouse(9);
    EXPECT_TRUE(cover.promptVisible());
    EXPECT_EQ(cover.passwordText(), "ab");
    EXPECT_EQ(cover.coverMouseMoves(), 0);
}

TEST_F(CoverPrompt, TypedCharacterOffersThePromptHoldingIt) {
    typeOnCover('a');
    ASSERT_TRUE(cover.promptVisible());
    EXPECT_EQ(cover.passwordText(), "a");
    DWORD start = 0, end = 0;
    SendMessageA(cover.txtPassword(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
    // The preview character is not a key of the box: the engine hears nothing.
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(static_cast<char>(SendMessageA(cover.txtPassword(), EM_GETPASSWORDCHAR, 0, 0)), '*');

    // The next letter goes into the box after it, and is a password key.
    typeInBox("b");
    EXPECT_EQ(cover.passwordText(), "ab");
    EXPECT_EQ(keys, (std::vector<std::int16_t>{'b'}));
}

TEST_F(CoverPrompt, TypingDoesNotLookAtTheProtectionState) {
    locked = false;
    typeOnCover('z');
    EXPECT_TRUE(cover.promptVisible());
    EXPECT_EQ(cover.passwordText(), "z");
}

TEST_F(CoverPrompt, EnterOnTheHiddenPromptGivesOneCarriageReturn) {
    typeOnCover('\r');
    ASSERT_TRUE(cover.promptVisible());
    EXPECT_EQ(cover.passwordText(), "\r");
    EXPECT_TRUE(keys.empty());
}

TEST_F(CoverPrompt, EachCharacterInTheBoxIsAPasswordKeyAndEnterInsertsNothing) {
    typeOnCover('p');
    typeInBox("w1\r");
    EXPECT_EQ(keys, (std::vector<std::int16_t>{'w', '1', 13}));
    EXPECT_EQ(cover.passwordText(), "pw1");
    // Characters above 127 arrive as their ANSI byte, not a negative number.
    typeInBox("\xE9");
    EXPECT_EQ(keys.back(), 0xE9);
}

TEST_F(CoverPrompt, AKeyHandlerThatThrowsDoesNotBreakTheBox) {
    CoverWindow throwing(settings, {[](std::int16_t) { throw std::runtime_error("engine failed"); }, [] { return true; }});
    CoverFrame otherFrame(throwing);
    PostMessageA(otherFrame.hwnd, WM_CHAR, 'q', 1);
    pumpMessages();
    PostMessageA(throwing.txtPassword(), WM_CHAR, 'r', 1);
    pumpMessages();
    EXPECT_EQ(throwing.passwordText(), "qr");
}

TEST_F(CoverPrompt, Timer2EmptiesAndWithdrawsThePrompt) {
    const int cursorBefore = cursorCount();
    typeOnCover('s');
    typeInBox("ecret");
    EXPECT_EQ(cursorCount(), cursorBefore + 1);

    PostMessageA(frame.hwnd, WM_TIMER, static_cast<WPARAM>(CoverTimer::Timer2), 0);
    pumpMessages();
    EXPECT_FALSE(cover.promptVisible());
    EXPECT_FALSE(visible(cover.label1()));
    EXPECT_EQ(cover.passwordText(), "");
    EXPECT_EQ(cursorCount(), cursorBefore);
    EXPECT_FALSE(KillTimer(frame.hwnd, static_cast<UINT_PTR>(CoverTimer::Timer2)));

    // A late tick after the timer is gone must not hide the cursor once more.
    PostMessageA(frame.hwnd, WM_TIMER, static_cast<WPARAM>(CoverTimer::Timer2), 0);
    pumpMessages();
    EXPECT_EQ(cursorCount(), cursorBefore);

    // A new trigger offers it again.
    moveMouse(9);
    EXPECT_TRUE(cover.promptVisible());
}

TEST_F(CoverPrompt, ThePromptLastsItsTimeWhateverIsTypedOrMoved) {
    EXPECT_EQ(cover.promptMilliseconds(), 15000u);
    // A short time, and a user who never stops: were typing or moving to start the time
    // again, the prompt would stay up for good.
    cover.setPromptMilliseconds(1000);
    typeOnCover('x');
    std::string typed = "x";
    const bool withdrawn = pumpUntil(
        [&] {
            if (!cover.promptVisible()) return true;
            EXPECT_EQ(cover.passwordText(), typed);
            typeInBox("y");
            typed += 'y';
            if (!cover.promptVisible()) return true;
            moveMouse(10);
            if (!cover.promptVisible()) return true;
            typeOnCover('w');  // reaches the box, as the box lost the focus for a moment
            typed += 'w';
            return false;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(withdrawn) << "still up after " << typed.size() << " characters";
    EXPECT_EQ(cover.passwordText(), "");
}

TEST_F(CoverPrompt, UnlockStopsTimer2AndHidesThePrompt) {
    moveMouse(9);
    cover.stopPromptTimer();
    cover.hidePrompt();
    EXPECT_FALSE(cover.promptVisible());
    EXPECT_FALSE(KillTimer(frame.hwnd, static_cast<UINT_PTR>(CoverTimer::Timer2)));
}

TEST_F(CoverPrompt, ALeftClickOnTheCoverIsNothing) {
    const LRESULT result = SendMessageA(frame.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(cover.promptVisible());
    EXPECT_EQ(cover.coverMouseMoves(), 0);
    EXPECT_TRUE(keys.empty());
}

TEST_F(CoverPrompt, LabelsAreDrawnOnTheCoversColour) {
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        HWND label;
        int colour;
    };
    for (const Case& c : {Case{cover.label1(), COLOR_HIGHLIGHTTEXT}, Case{cover.lbLastAttempt(), COLOR_3DHIGHLIGHT}}) {
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkMode(dc, OPAQUE);
        const LRESULT brush =
            SendMessageA(frame.hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.label));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_WINDOWFRAME));
        EXPECT_EQ(GetTextColor(dc), GetSysColor(c.colour));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    }
    DeleteDC(dc);
}

TEST_F(CoverPrompt, LastAttemptLabelSizesItselfToItsText) {
    RECT box{};
    cover.setLastAttempt("Logoff!");
    GetWindowRect(cover.lbLastAttempt(), &box);
    const LONG shortWidth = box.right - box.left;
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(box.bottom - box.top, 0);

    cover.setLastAttempt("Last logon attempt before logoff!");
    GetWindowRect(cover.lbLastAttempt(), &box);
    EXPECT_GT(box.right - box.left, shortWidth);
    char text[64] = {};
    GetWindowTextA(cover.lbLastAttempt(), text, sizeof text);
    EXPECT_STREQ(text, "Last logon attempt before logoff!");

    cover.setLastAttempt("");
    GetWindowRect(cover.lbLastAttempt(), &box);
    EXPECT_EQ(box.right - box.left, 0);
    EXPECT_TRUE(visible(cover.lbLastAttempt()));
}

}  // namespace
}  // namespace fernshade::win32
