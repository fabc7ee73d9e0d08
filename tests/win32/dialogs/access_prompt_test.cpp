/*
 * Drives the access password prompt through DialogDriver: each test hands withDriver one callable
 * that shows the prompt and a second that waits for the dialog, reads or acts on it, and clicks
 * Cancel if it lingers so the prompt call can return. What the driver sees goes into locals
 * captured by reference, which are asserted only after withDriver returns. The tests cover the
 * answer for each way of ending the prompt, emptying on reactivation, the exits it ignores, its
 * owner, its layout at 96 dpi and whether its text fits.
 */
#include "security/win32/access_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "text_fit_check.h"

namespace fernshade::testing {
namespace {

using win32::showAccessPasswordPrompt;

// What the driver saw while the prompt was up; asserted once it has closed.
struct PromptSeen {
    // Stays false when the driver never finds the dialog, so the caller's ASSERT on it stops the
    // case.
    bool shown = false;
    // Starts as a non-empty marker, so a prompt whose box was never read cannot pass the check for
    // an empty box.
    std::string initialText = "(not read)";
    bool focusInText1 = false;
    // The masking character from EM_GETPASSWORDCHAR; 0 means the box shows what is typed.
    LRESULT passwordChar = 0;
};

// Read as soon as the dialog is found and before anything is typed, so the text seen is what the
// prompt started with.
PromptSeen look(const DialogDriver& driver, HWND prompt) {
    PromptSeen seen;
    seen.shown = true;
    HWND text1 = childOfClass(prompt, "Edit");
    seen.initialText = textOf(text1);
    // The caret can reach the box after the dialog appears, so focus is polled for up to 3000
    // rather than read once.
    seen.focusInText1 = waitUntil([&] { return driver.focus() == text1; }, 3000);
    seen.passwordChar = SendMessageA(text1, EM_GETPASSWORDCHAR, 0, 0);
    return seen;
}

struct Answered {
    std::string answer;
    PromptSeen seen;
};

// Types `text` and ends the prompt with `finish` (given the prompt and Text1).
Answered answerWith(const std::string& text, const std::function<void(HWND, HWND)>& finish) {
    Answered answered;
    // If no dialog turns up, `seen` keeps its defaults and `shown` stays false.
    withDriver([&] { answered.answer = showAccessPasswordPrompt(nullptr); },
               [&](DialogDriver& driver) {
                   HWND prompt = driver.waitForDialog();
                   if (!prompt) return;
                   answered.seen = look(driver, prompt);
                   HWND text1 = childOfClass(prompt, "Edit");
                   DialogDriver::type(text1, text);
                   finish(prompt, text1);
                   // A finish that did not close the prompt is followed by Cancel, so
                   // showAccessPasswordPrompt returns and withDriver can end.
                   if (!DialogDriver::waitGone(prompt)) DialogDriver::click(childByCaption(prompt, "Button", "Cancel"));
               });
    return answered;
}

// The finishers share one signature (prompt, Text1) so a case can hold any of them; the unused
// handle is left unnamed.
void pressOk(HWND prompt, HWND) { DialogDriver::click(childByCaption(prompt, "Button", "OK")); }
void pressCancel(HWND prompt, HWND) { DialogDriver::click(childByCaption(prompt, "Button", "Cancel")); }
// The Enter key as the dialog sees it, and as a bare character 13.
void pressEnter(HWND, HWND text1) { PostMessageA(text1, WM_KEYDOWN, VK_RETURN, 1); }
void typeCarriageReturn(HWND, HWND text1) { PostMessageA(text1, WM_CHAR, '\r', 1); }

// One prompt after another, each shown empty with the caret in a masked box,
// whatever the one before it held.
TEST(AccessPrompt, AnswersWhatTheUserTypedOrCancel) {
    struct Case {
        const char* how;
        std::string typed;
        // A plain function pointer, converted to the std::function that answerWith takes.
        void (*finish)(HWND, HWND);
        std::string answer;
    };
    // The last two rows show that the answer is only the typed text: OK on the word Cancel gives
    // the same answer as Cancel, and OK on an empty box gives "".
    const Case cases[] = {
        {"OK", "Open Sesame 1!", pressOk, "Open Sesame 1!"},
        {"Enter", "tulip", pressEnter, "tulip"},
        {"character 13", "lily", typeCarriageReturn, "lily"},
        {"Cancel after typing", "half a password", pressCancel, "Cancel"},
        {"Cancel on an empty box", "", pressCancel, "Cancel"},
        // The word itself is only text; judging it is the caller's business.
        {"OK on the word Cancel", "Cancel", pressOk, "Cancel"},
        {"OK on an empty box", "", pressOk, ""},
    };
    // Each case opens a new prompt, so the check of an empty initial box also shows that nothing
    // carries over from the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " with \"" + c.typed + "\"");
        const Answered answered = answerWith(c.typed, c.finish);
        // A prompt that never shows answers "Cancel" too.
        ASSERT_TRUE(answered.seen.shown);
        EXPECT_EQ(answered.answer, c.answer);
        EXPECT_EQ(answered.seen.initialText, "");
        EXPECT_TRUE(answered.seen.focusInText1);
        EXPECT_EQ(answered.seen.passwordChar, '*');
    }
}

TEST(AccessPrompt, BecomingActiveAgainEmptiesTheBox) {
    std::string answer;
    // Starts as a non-empty marker so that a box that was never read fails the check for "".
    std::string afterReactivation = "(not read)";
    bool switched = false;
    bool focusBack = false;
    withDriver([&] { answer = showAccessPasswordPrompt(nullptr); },
               [&](DialogDriver& driver) {
                   HWND prompt = driver.waitForDialog();
                   if (!prompt) return;
                   HWND text1 = childOfClass(prompt, "Edit");
                   DialogDriver::type(text1, "typed before");
                   // Another window of the program takes the activation, then gives it back.
                   HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                                nullptr, nullptr, nullptr);
                   // Asked again until the window manager has done it.
                   const auto activate = [](HWND window) {
                       // The foreground request is repeated until the window really is in front,
                       // since one call may not take effect.
                       return waitUntil([window] {
                           SetForegroundWindow(window);
                           return GetForegroundWindow() == window;
                       });
                   };
                   // The prompt's own thread must have seen it go inactive, or
                   // the two switches may reach it as none.
                   const auto promptActive = [&] {
                       GUITHREADINFO info{};
                       info.cbSize = sizeof info;
                       GetGUIThreadInfo(driver.uiThread(), &info);
                       return info.hwndActive == prompt;
                   };
                   // Short-circuit chain: the prompt is reactivated only after its own thread has
                   // seen it go inactive, and `switched` is false if any step times out.
                   switched = activate(other) && waitUntil([&] { return !promptActive(); }) && activate(prompt) &&
                              waitUntil(promptActive);
                   // Waits up to 3000 for the box to empty; the text is then read once more for
                   // the assertion, whatever the wait gave.
                   waitUntil([&] { return textOf(text1).empty(); }, 3000);
                   afterReactivation = textOf(text1);
                   focusBack = waitUntil([&] { return driver.focus() == text1; }, 3000);
                   DestroyWindow(other);
                   // Typing after the reactivation must become the answer, which shows that the
                   // box still takes input once it has been emptied.
                   DialogDriver::type(text1, "typed after");
                   pressOk(prompt, text1);
                   // Falls back to Cancel so the prompt call returns even when OK did not close
                   // it.
                   if (!DialogDriver::waitGone(prompt)) pressCancel(prompt, text1);
               });
    ASSERT_TRUE(switched) << "the activation could not be moved away and back";
    EXPECT_EQ(afterReactivation, "");
    EXPECT_TRUE(focusBack);
    EXPECT_EQ(answer, "typed after");
}

TEST(AccessPrompt, HasNoOtherWayOut) {
    bool stillShown = false;
    bool settled = false;
    std::string answer;
    withDriver([&] { answer = showAccessPasswordPrompt(nullptr); },
               [&](DialogDriver& driver) {
                   HWND prompt = driver.waitForDialog();
                   if (!prompt) return;
                   HWND text1 = childOfClass(prompt, "Edit");
                   // Escape, the system menu's close, WM_CLOSE and IDCANCEL are all posted; none
                   // of them may end the prompt.
                   PostMessageA(text1, WM_KEYDOWN, VK_ESCAPE, 1);
                   PostMessageA(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
                   PostMessageA(prompt, WM_CLOSE, 0, 0);
                   PostMessageA(prompt, WM_COMMAND, IDCANCEL, 0);
                   settled = DialogDriver::settle(text1);
                   // Visibility is read only after settle, so that it reflects the prompt after
                   // those messages have been posted.
                   stillShown = IsWindow(prompt) && IsWindowVisible(prompt);
                   // Only the Cancel button ends it, and the answer is then "Cancel".
                   pressCancel(prompt, text1);
                   DialogDriver::waitGone(prompt);
               });
    EXPECT_TRUE(settled);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(answer, "Cancel");
}

TEST(AccessPrompt, OwnedOutOfTheTaskbarAndOwnerDisabledMeanwhile) {
    // A hidden, zero-sized tool window, so the owner shows neither on screen nor in the taskbar.
    HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(owner, nullptr);
    HWND ownerSeen = nullptr;
    bool ownerEnabledMeanwhile = true;
    withDriver([&] { showAccessPasswordPrompt(owner); },
               [&](DialogDriver& driver) {
                   HWND prompt = driver.waitForDialog();
                   if (!prompt) return;
                   ownerSeen = GetWindow(prompt, GW_OWNER);
                   // Read while the prompt is up; checked later against the owner being enabled
                   // again once the prompt has returned.
                   ownerEnabledMeanwhile = IsWindowEnabled(owner);
                   pressCancel(prompt, nullptr);
                   DialogDriver::waitGone(prompt);
               });
    EXPECT_EQ(ownerSeen, owner);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(AccessPrompt, LaidOutAsDrawn) {
    // The expected rectangles are pixels at 96 dpi, so at any other resolution the test is skipped
    // rather than failed.
    if (!screenIs96Dpi()) GTEST_SKIP() << "the expected pixels are for 96 dpi";
    const std::vector<ExpectedControl> expected = {
        {"Frame1", byCaption("Button", "Access control"), {8, 8, 241, 97}, true},
        {"picture", padlock(), {24, 32, 56, 64}, true},
        {"label", byCaption("Static", "Enter password:"), {72, 40, 0, 0}, false},
        {"Text1", byClass("Edit"), {72, 56, 225, 75}, true},
        {"btCancel", byCaption("Button", "Cancel"), {120, 104, 177, 129}, true},
        {"btOK", byCaption("Button", "OK"), {184, 104, 241, 129}, true},
    };
    WindowFacts facts;
    bool okIsDefault = false;
    withDriver([&] { showAccessPasswordPrompt(nullptr); },
               [&](DialogDriver& driver) {
                   HWND prompt = driver.waitForDialog();
                   if (!prompt) return;
                   facts = inspect(prompt, expected);
                   // BS_TYPEMASK isolates the button's type bits, so only the default-push-button
                   // type is compared.
                   okIsDefault = (GetWindowLongA(childByCaption(prompt, "Button", "OK"), GWL_STYLE) & BS_TYPEMASK) ==
                                 BS_DEFPUSHBUTTON;
                   pressCancel(prompt, nullptr);
                   DialogDriver::waitGone(prompt);
               });
    EXPECT_EQ(facts.className, "#32770");
    EXPECT_EQ(facts.title, "Bluetooth PC Fernshade!");
    // The client area measures 249 by 136 pixels.
    EXPECT_EQ(facts.client.right, 249);
    EXPECT_EQ(facts.client.bottom, 136);
    // The centre may be off by rounding, at most 1 pixel on each axis.
    EXPECT_LE(std::abs(facts.centreOffset.x), 1);
    EXPECT_LE(std::abs(facts.centreOffset.y), 1);
    EXPECT_EQ(facts.style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(facts.style & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(facts.exStyle & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(facts.exStyle & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);
    // Even when shown with no owner, the prompt is given one.
    EXPECT_NE(facts.owner, nullptr);
    EXPECT_TRUE(okIsDefault);
    EXPECT_TRUE(facts.padlockShown);
    EXPECT_EQ(facts.layoutProblems, std::vector<std::string>{});
    EXPECT_EQ(facts.fontProblems, std::vector<std::string>{});
    EXPECT_EQ(facts.hitProblems, std::vector<std::string>{});
}

TEST(AccessPrompt, EveryWordFits) {
    // Starts with one problem, so a prompt that never appears leaves a non-empty list and the test
    // fails.
    std::vector<std::string> problems{"(not shown)"};
    withDriver([&] { showAccessPasswordPrompt(nullptr); },
               [&](DialogDriver& driver) {
                   HWND prompt = driver.waitForDialog();
                   if (!prompt) return;
                   problems = textFitProblems(prompt);
                   // Saves a picture of the prompt as it was measured.
                   saveScreenshot(prompt, "access-prompt");
                   pressCancel(prompt, nullptr);
                   DialogDriver::waitGone(prompt);
               });
    EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace fernshade::testing
