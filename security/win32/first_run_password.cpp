#include "security/win32/first_run_password.h"

#include "security/first_run_password_rules.h"
#include "security/password_text.h"
#include "ui/win32/modal_dialog.h"

namespace fernshade::win32 {

namespace {

enum ControlId : int { txtNewPassword = 1001, txtConfirmNewPassword = 1002, cmdPassword = 1003 };

class FrmHelp final : public ModalDialog {
public:
    explicit FrmHelp(PasswordStore& store) : store_(store) {}

    FirstRunPasswordResult show(HWND owner) {
        if (!runModal(owner, DialogBorder::FixedDialog, 5355, 3645)) return FirstRunPasswordResult::NotShown;
        return quit_ ? FirstRunPasswordResult::Quit : FirstRunPasswordResult::PasswordSet;
    }

private:
    void onCreate() override {
        const TwipRect tab{120, 120, 5055, 3375};
        addTabControl("Welcome", tab);
        const TwipRect frame1 = within(tab, {240, 360, 4575, 2775});
        addFrame("Password", frame1);
        addPadlock(frame1.left + 120, frame1.top + 360);
        addLabel("Thank you for choosing Fernshade!", frame1.left + 840, frame1.top + 360);
        addLabel("Before you can use Fernshade! you must enter a", frame1.left + 840, frame1.top + 840);
        addLabel("password.", frame1.left + 840, frame1.top + 1080);
        addLabel("Password:", frame1.left + 840, frame1.top + 1440);
        // A password set here must fit the cover's box.
        SendMessageA(addPasswordBox(within(frame1, {2280, 1440, 1575, 285}), txtNewPassword), EM_LIMITTEXT,
                     kMaxPasswordLength, 0);
        addLabel("Confirm password:", frame1.left + 840, frame1.top + 1800);
        SendMessageA(addPasswordBox(within(frame1, {2280, 1800, 1575, 285}), txtConfirmNewPassword), EM_LIMITTEXT,
                     kMaxPasswordLength, 0);
        addControl("BUTTON", "Set Password...", BS_PUSHBUTTON | WS_TABSTOP, within(frame1, {3120, 2280, 1335, 375}),
                   cmdPassword);
    }

    void onCommand(int id, int notification) override {
        if (id == cmdPassword && notification == BN_CLICKED) setPassword();
    }

    void setPassword() {
        const FirstPasswordAnswer answer =
            setFirstPassword(text(txtNewPassword), text(txtConfirmNewPassword),
                             [this](const std::string& password) { return store_.save(password); });
        clearPasswordFields();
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
