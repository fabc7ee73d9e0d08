/*
 * Builds the first-run password dialog from a fixed layout table and runs it modally until a
 * password is stored or the user gives up. A click on the button reads both boxes and lets
 * setFirstPassword decide, with store_.save as the way to store. It then clears the boxes and
 * either ends the dialog, asks whether to retry or quit, or reports the answer and returns the
 * focus to the first box. quit_ records the user's choice, and show turns it into the result.
 */
#include "security/win32/first_run_password.h"

#include "security/first_run_password_rules.h"
#include "security/password_text.h"
#include "ui/win32/modal_dialog.h"

namespace fernshade::win32 {

namespace {

enum ControlId : int { txtNewPassword = 1001, txtConfirmNewPassword = 1002, cmdPassword = 1003 };

constexpr TwipRect kTab{120, 120, 5055, 3375};
constexpr TwipRect kFrame1 = within(kTab, {240, 360, 4575, 2775});
constexpr LayoutRow kLayout[] = {
    {ControlKind::Tabs, -1, "Welcome", kTab},
    {ControlKind::Frame, -1, "Password", kFrame1},
    {ControlKind::Padlock, -1, "", within(kFrame1, {120, 360})},
    {ControlKind::Label, -1, "Thank you for choosing Fernshade!", within(kFrame1, {840, 360})},
    {ControlKind::Label, -1, "Before you can use Fernshade! you must enter a", within(kFrame1, {840, 840})},
    {ControlKind::Label, -1, "password.", within(kFrame1, {840, 1080})},
    {ControlKind::Label, -1, "Password:", within(kFrame1, {840, 1440})},
    {ControlKind::PasswordBox, txtNewPassword, "", within(kFrame1, {2280, 1440, 1575, 285})},
    {ControlKind::Label, -1, "Confirm password:", within(kFrame1, {840, 1800})},
    {ControlKind::PasswordBox, txtConfirmNewPassword, "", within(kFrame1, {2280, 1800, 1575, 285})},
    {ControlKind::Button, cmdPassword, "Set Password...", within(kFrame1, {3120, 2280, 1335, 375})},
};

class FrmHelp final : public ModalDialog {
public:
    explicit FrmHelp(PasswordStore& store) : store_(store) {}

    FirstRunPasswordResult show(HWND owner) {
        // The client area is 5355 x 3645 twips; a window that could not be made gives NotShown
        // before quit_ is read.
        if (!runModal(owner, DialogBorder::FixedDialog, 5355, 3645)) return FirstRunPasswordResult::NotShown;
        return quit_ ? FirstRunPasswordResult::Quit : FirstRunPasswordResult::PasswordSet;
    }

private:
    void onCreate() override {
        addLayout(kLayout);
        // A password set here must fit the cover's box.
        for (int box : {txtNewPassword, txtConfirmNewPassword}) SendMessageA(item(box), EM_LIMITTEXT, kMaxPasswordLength, 0);
    }

    void onCommand(int id, int notification) override {
        if (id == cmdPassword && notification == BN_CLICKED) setPassword();
    }

    void setPassword() {
        const FirstPasswordAnswer answer =
            setFirstPassword(text(txtNewPassword), text(txtConfirmNewPassword),
                             [this](const std::string& password) { return store_.save(password); });
        // Cleared whatever the answer, so a typed password never stays in the boxes.
        clearPasswordFields();
        // After a stored password the button stays disabled for the rest of the dialog.
        if (answer.passwordSet) EnableWindow(item(cmdPassword), FALSE);
        if (answer.mayQuit) {
            // The one way out besides a stored password, so start-up is never stuck here.
            if (win32::showMessage(hwnd(), std::string(answer.message), MB_RETRYCANCEL | MB_ICONWARNING) ==
                IDCANCEL) {
                quit_ = true;
                endDialog();
                return;
            }
            SetFocus(item(txtNewPassword));
            return;
        }
        showMessage(answer.message, answer.icon);
        if (answer.passwordSet) {
            endDialog();
        } else {
            SetFocus(item(txtNewPassword));
        }
    }

    void clearPasswordFields() {
        setText(txtNewPassword, "");
        setText(txtConfirmNewPassword, "");
    }

    PasswordStore& store_;
    bool quit_ = false;
};

}  // namespace

FirstRunPasswordResult showFirstRunPasswordDialog(HWND owner, PasswordStore& store) {
    FrmHelp dialog(store);
    return dialog.show(owner);
}

}  // namespace fernshade::win32
