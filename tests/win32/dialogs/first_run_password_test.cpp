/*
 * Shows the first-run password dialog for real and drives it from a second thread through
 * DialogDriver, checking its message boxes, what it stores, the ways out it refuses, its layout
 * and whether its text fits. Each test gets a fixture whose PasswordStore sits on
 * SwitchableSettings over the real per-user store, CNG crypto and a RecordingAlert, under an
 * application name unique to the run; the destructor deletes that registry key again. attempt() is
 * the shared step: type both boxes, press the button, read the dialog while the message box is up,
 * answer it, then check whether the dialog is still running. rescue() runs last in each driver, so
 * a failed check cannot leave the test thread waiting in the modal loop.
 */
#include "security/win32/first_run_password.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "text_fit_check.h"
#include "platform/win32/user_settings.h"
#include "security/first_run_password_rules.h"
#include "security/win32/cng_password_crypto.h"

namespace fernshade::testing {
namespace {

using win32::FirstRunPasswordResult;
using win32::showFirstRunPasswordDialog;

// Collects each text passed to showMessage instead of showing it; the first test expects no
// message to arrive.
class RecordingAlert final : public PasswordAlertPort {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The real per-user settings store, unless told to refuse every save.
class SwitchableSettings final : public UserSettingsPort {
public:
    // Reads always go to the real store, whatever refuse says.
    SettingRead getSetting(std::string_view application, std::string_view section, std::string_view key) override {
        return real.getSetting(application, section, key);
    }
    bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view value) override {
        // While refuse is set the real store is never called, so nothing is written and the save
        // reports failure. The flag is atomic because the driver thread flips it while the UI
        // thread may be saving.
        return !refuse && real.saveSetting(application, section, key, value);
    }
    std::atomic<bool> refuse{false};
    WinUserSettings real;
};

// A real password store in an application name only this test run uses.
class FirstRunPasswordTest : public ::testing::Test {
protected:
    // The store is loaded before any test shows the dialog, under the fresh application name from
    // scratchLocation.
    FirstRunPasswordTest() { store.load(); }
    ~FirstRunPasswordTest() override {
        // The run's key lies under the store key; RegDeleteTreeA clears what is below it and
        // RegDeleteKeyA removes the key, so repeated runs leave no settings behind.
        const std::string key = std::string(WinUserSettings::kStoreKey) + "\\" + location_.application;
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }

    // Reads straight from the real store, past refuse: section "1", key "inquiry". The tests
    // expect it empty when no save went through.
    std::string storedValue() { return settings.real.getSetting(location_.application, "1", "inquiry").value; }

    static PasswordStoreLocation scratchLocation() {
        PasswordStoreLocation where;
        where.application =
            "FernshadeDialogsTest" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
        return where;
    }

    // store is built from location_, settings, crypto and alert, so these are declared, and
    // therefore constructed, before it.
    const PasswordStoreLocation location_ = scratchLocation();
    SwitchableSettings settings;
    CngPasswordCrypto crypto;
    RecordingAlert alert;
    PasswordStore store{settings, crypto, alert, location_};
};

// What one try looked like. The strings start as "(not read)", so a driver that stopped early
// fails the checks instead of passing as an emptied box.
struct Attempt {
    MessageBoxSeen box;
    std::string newAfter = "(not read)";
    std::string confirmAfter = "(not read)";
    // Read while the message box is still open, not after it.
    bool buttonEnabledDuringBox = false;
    // True only if a message box appeared and the dialog's loop was still running after it closed.
    bool dialogStays = false;
};

// Types both boxes, presses "Set Password...", reads and closes the message.
Attempt attempt(const DialogDriver& driver, HWND dialog, const std::string& password, const std::string& confirmation,
                const char* answer = "OK") {
    Attempt seen;
    // Edit 0 and 1 in tab order are the new and the confirm box.
    HWND newBox = childOfClass(dialog, "Edit", 0);
    HWND confirmBox = childOfClass(dialog, "Edit", 1);
    HWND button = childByCaption(dialog, "Button", "Set Password...");
    DialogDriver::type(newBox, password);
    DialogDriver::type(confirmBox, confirmation);
    DialogDriver::click(button);
    // The button state and both box texts are read while the box is up; the tests expect the boxes
    // already emptied by then.
    HWND box = driver.waitForMessageBox(dialog);
    seen.buttonEnabledDuringBox = IsWindowEnabled(button);
    seen.newAfter = textOf(newBox);
    seen.confirmAfter = textOf(confirmBox);
    // readAndClose finds the same box again, reads its text and icon, and presses the button whose
    // caption is `answer`.
    seen.box = driver.readAndClose(dialog, answer);
    // settle's marker only appears if the dialog still handles messages after the box closed,
    // which tells a dialog that stayed apart from one that ended on the answer. With no box, &&
    // stops before settle is tried.
    seen.dialogStays = box && DialogDriver::settle(newBox) && IsWindowVisible(dialog);
    return seen;
}

// Ends a dialog that a failed check left open, so the test cannot hang.
void rescue(const DialogDriver& driver, HWND dialog) {
    // Nothing to do once the dialog is gone or hidden.
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return;
    // A box a failed check left open is answered with OK first, waiting only 200 ms for it.
    if (HWND box = driver.waitForMessageBox(dialog, 200)) DialogDriver::click(childByCaption(box, "Button", "OK"));
    // Then a matching pair is tried, the same kind of input the first test expects to end the
    // dialog.
    attempt(driver, dialog, "rescue", "rescue");
}

// Order matters: a blank confirmation, both blank, a pair differing only in case, then a match
// that should end the dialog.
TEST_F(FirstRunPasswordTest, RefusesBadInputThenStoresTheFirstPassword) {
    std::vector<Attempt> attempts;
    bool closedAtTheEnd = false;
    withDriver([&] { showFirstRunPasswordDialog(nullptr, store); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   // An empty confirmation is expected to give the same message as an empty
                   // password, not the mismatch message.
                   attempts.push_back(attempt(driver, dialog, "Secret1", ""));
                   attempts.push_back(attempt(driver, dialog, "", ""));
                   attempts.push_back(attempt(driver, dialog, "Secret1", "secret1"));
                   attempts.push_back(attempt(driver, dialog, "Secret1", "Secret1"));
                   // Checked before rescue, so a dialog that rescue has to close still fails this
                   // check.
                   closedAtTheEnd = DialogDriver::waitGone(dialog);
                   rescue(driver, dialog);
               });
    ASSERT_EQ(attempts.size(), 4u);
    // The test compares icon handles, relying on the standard system icon from LoadIconA being the
    // one the message box shows.
    const HICON information = LoadIconA(nullptr, IDI_INFORMATION);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(attempts[i].box.text, "Incorrect new password");
        // The two "Incorrect new password" boxes are expected to show no icon at all.
        EXPECT_EQ(attempts[i].box.icon, nullptr);
        EXPECT_TRUE(attempts[i].dialogStays);
    }
    EXPECT_EQ(attempts[2].box.text, "Password and confirm password is not equal");
    EXPECT_EQ(attempts[2].box.icon, information);
    EXPECT_TRUE(attempts[2].dialogStays);
    for (const Attempt& a : attempts) {
        EXPECT_EQ(a.newAfter, "");
        EXPECT_EQ(a.confirmAfter, "");
    }
    for (int i : {0, 1, 2}) EXPECT_TRUE(attempts[i].buttonEnabledDuringBox) << i;

    EXPECT_EQ(attempts[3].box.text, "Password changed");
    EXPECT_EQ(attempts[3].box.icon, information);
    // Only the success box is expected to find the button disabled.
    EXPECT_FALSE(attempts[3].buttonEnabledDuringBox);
    EXPECT_TRUE(closedAtTheEnd);

    // The new password holds at once and is in the per-user store.
    EXPECT_TRUE(store.isUserPassword("Secret1"));
    EXPECT_FALSE(store.isUserPassword("tulip"));
    // rfind(prefix, 0) == 0 is a starts-with test: the stored value must begin with the
    // "pbkdf2-sha256$" tag.
    EXPECT_EQ(storedValue().rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_TRUE(alert.messages.empty());
}

TEST_F(FirstRunPasswordTest, APasswordThatCannotBeStoredMayBeTriedAgain) {
    settings.refuse = true;
    Attempt refused;
    Attempt accepted;
    FirstRunPasswordResult result = FirstRunPasswordResult::NotShown;
    withDriver([&] { result = showFirstRunPasswordDialog(nullptr, store); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   // The ampersand is part of the window text that childByCaption compares
                   // against, so the caption is given with it.
                   refused = attempt(driver, dialog, "Secret2", "Secret2", "&Retry");
                   // Flipped on the driver thread between the two attempts, so only the first save
                   // is refused.
                   settings.refuse = false;
                   accepted = attempt(driver, dialog, "Secret3", "Secret3");
                   rescue(driver, dialog);
               });
    EXPECT_EQ(refused.box.text, kPasswordNotSaved);
    EXPECT_EQ(refused.box.icon, LoadIconA(nullptr, IDI_WARNING));
    EXPECT_TRUE(refused.buttonEnabledDuringBox);
    EXPECT_TRUE(refused.dialogStays);
    EXPECT_EQ(refused.newAfter, "");
    EXPECT_EQ(accepted.box.text, "Password changed");
    EXPECT_FALSE(accepted.dialogStays);
    // The call's result is only read after withDriver's join, so the driver thread has finished by
    // then.
    EXPECT_EQ(result, FirstRunPasswordResult::PasswordSet);
    EXPECT_TRUE(store.isUserPassword("Secret3"));
    EXPECT_NE(storedValue(), "");
}

// Start-up must never be held by a password that cannot be stored.
TEST_F(FirstRunPasswordTest, APasswordThatCannotBeStoredLetsTheUserEndTheProgram) {
    settings.refuse = true;
    Attempt refused;
    FirstRunPasswordResult result = FirstRunPasswordResult::NotShown;
    bool gone = false;
    withDriver([&] { result = showFirstRunPasswordDialog(nullptr, store); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   // Cancel on the warning box is expected to end the dialog with Quit instead of
                   // returning to it.
                   refused = attempt(driver, dialog, "Secret5", "Secret5", "Cancel");
                   gone = DialogDriver::waitGone(dialog);
                   // Cleared before rescue, so a dialog still up can store rescue's password and
                   // close.
                   settings.refuse = false;
                   rescue(driver, dialog);
               });
    EXPECT_EQ(refused.box.text, kPasswordNotSaved);
    EXPECT_TRUE(gone);
    EXPECT_EQ(result, FirstRunPasswordResult::Quit);
    EXPECT_EQ(storedValue(), "");
}

TEST_F(FirstRunPasswordTest, HasNoWayOutButAPassword) {
    bool settled = false;
    bool stillShown = false;
    withDriver([&] { showFirstRunPasswordDialog(nullptr, store); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   HWND newBox = childOfClass(dialog, "Edit", 0);
                   // Posted in order: Escape and Return to the edit box, then the close command,
                   // WM_CLOSE, Cancel and OK to the dialog.
                   PostMessageA(newBox, WM_KEYDOWN, VK_ESCAPE, 1);
                   PostMessageA(newBox, WM_KEYDOWN, VK_RETURN, 1);
                   PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                   PostMessageA(dialog, WM_CLOSE, 0, 0);
                   PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                   PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                   // The marker goes in after the six messages, so it showing means each of them
                   // was handled and the dialog was still there.
                   settled = DialogDriver::settle(newBox);
                   // None of the six may open a message box, waited for 200 ms.
                   stillShown = IsWindow(dialog) && IsWindowVisible(dialog) && !driver.waitForMessageBox(dialog, 200);
                   // A real password is then the way out; the isUserPassword check afterwards
                   // proves it got through.
                   attempt(driver, dialog, "Secret4", "Secret4");
                   rescue(driver, dialog);
               });
    EXPECT_TRUE(settled);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(store.isUserPassword("Secret4"));
}

TEST_F(FirstRunPasswordTest, LaidOutAsDrawn) {
    if (!screenIs96Dpi()) GTEST_SKIP() << "the expected pixels are for 96 dpi";
    // Tab control at 8,8; its frame at 24,32; everything else inside the frame.
    // Wine's MS Sans Serif is wider than the one the grid was drawn for: the
    // second line and "Confirm password:" each take one line more (13 pixels)
    // and what lies below them moves down; the button widens to its caption.
    const std::vector<ExpectedControl> expected = {
        {"tab control", byClass(WC_TABCONTROLA), {8, 8, 345, 233 + 26}, true},
        {"Frame1", byCaption("Button", "Password"), {24, 32, 329, 217 + 26}, true},
        {"picture", padlock(), {32, 56, 64, 88}, true},
        {"text 1", byCaption("Static", "Thank you for choosing Fernshade!"), {80, 56, 0, 0}, false},
        {"text 2", byCaption("Static", "Before you can use Fernshade! you must enter a"), {80, 88, 0, 0}, false},
        {"text 3", byCaption("Static", "password."), {80, 104 + 13, 0, 0}, false},
        {"Password:", byCaption("Static", "Password:"), {80, 128 + 13, 0, 0}, false},
        {"txtNewPassword", byClass("Edit", 0), {176, 128 + 13, 281, 147 + 13}, true},
        {"Confirm password:", byCaption("Static", "Confirm password:"), {80, 152 + 13, 0, 0}, false},
        {"txtConfirmNewPassword", byClass("Edit", 1), {176, 152 + 13, 281, 171 + 13}, true},
        {"cmdPassword", byCaption("Button", "Set Password..."), {232 - 3, 184 + 26, 321 + 4, 209 + 26}, true},
    };
    // Filled on the driver thread and checked only after withDriver returns.
    WindowFacts facts;
    std::vector<LRESULT> passwordChars;
    LRESULT tabs = 0;
    bool buttonEnabled = false;
    withDriver([&] { showFirstRunPasswordDialog(nullptr, store); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   facts = inspect(dialog, expected);
                   for (int i : {0, 1}) {
                       passwordChars.push_back(SendMessageA(childOfClass(dialog, "Edit", i), EM_GETPASSWORDCHAR, 0, 0));
                   }
                   tabs = SendMessageA(childOfClass(dialog, WC_TABCONTROLA), TCM_GETITEMCOUNT, 0, 0);
                   buttonEnabled = IsWindowEnabled(childByCaption(dialog, "Button", "Set Password..."));
                   // Nothing else closes the dialog in this test, so rescue ends it with a
                   // password.
                   rescue(driver, dialog);
               });
    EXPECT_EQ(facts.className, "#32770");
    EXPECT_EQ(facts.title, "Bluetooth PC Fernshade!");
    EXPECT_EQ(facts.client.right, 357);
    EXPECT_EQ(facts.client.bottom, 243 + 26);
    // Within one pixel, since the window and screen centres are halved with integer division.
    EXPECT_LE(std::abs(facts.centreOffset.x), 1);
    EXPECT_LE(std::abs(facts.centreOffset.y), 1);
    // No system menu, minimise, maximise or sizing frame, so the caption offers no way to close
    // it.
    EXPECT_EQ(facts.style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(facts.exStyle & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(facts.exStyle & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);
    // The dialog is shown with a null parent, yet it is expected to have an owner.
    EXPECT_NE(facts.owner, nullptr);
    EXPECT_TRUE(facts.padlockShown);
    EXPECT_EQ(passwordChars, (std::vector<LRESULT>{'*', '*'}));
    EXPECT_EQ(tabs, 1);
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(facts.layoutProblems, std::vector<std::string>{});
    EXPECT_EQ(facts.fontProblems, std::vector<std::string>{});
    EXPECT_EQ(facts.hitProblems, std::vector<std::string>{});
}

TEST_F(FirstRunPasswordTest, EveryWordFits) {
    // Starts non-empty, so a dialog that never appeared fails the check.
    std::vector<std::string> problems{"(not shown)"};
    withDriver([&] { showFirstRunPasswordDialog(nullptr, store); },
               [&](DialogDriver& driver) {
                   HWND dialog = driver.waitForDialog();
                   if (!dialog) return;
                   problems = textFitProblems(dialog);
                   // Taken while the dialog is up, before rescue closes it.
                   saveScreenshot(dialog, "first-run-password");
                   rescue(driver, dialog);
               });
    EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace fernshade::testing
