/*
 * Builds the modal password prompt from a twip layout and returns either the typed text or the
 * cancel answer. FrmAccessPassword creates its controls in onCreate, empties and focuses the box
 * on each activation, and keeps only the first OK or Cancel click as its answer; show() returns
 * that answer, or the cancel answer when runModal fails. AccessPrompt forwards the engine's port
 * calls to this prompt, to a message box and to a waiting helper.
 */
#include "security/win32/access_prompt.h"

#include <commctrl.h>

#include "engine/password_attempts.h"
#include "security/password_text.h"
#include "ui/win32/modal_dialog.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {

enum ControlId : int { Text1 = 1001, btCancel = 1002, btOK = IDOK };

constexpr TwipRect kFrame1{120, 120, 3495, 1335};
// Rows built with within() are placed relative to the frame; the frame and both buttons are placed
// relative to the dialog.
constexpr LayoutRow kLayout[] = {
    {ControlKind::Frame, -1, "Access control", kFrame1},
    {ControlKind::Padlock, -1, "", within(kFrame1, {240, 360})},
    {ControlKind::Label, -1, "Enter password:", within(kFrame1, {960, 480})},
    {ControlKind::PasswordBox, Text1, "", within(kFrame1, {960, 720, 2295, 285})},
    {ControlKind::Button, btCancel, "Cancel", {1800, 1560, 855, 375}},
    {ControlKind::DefaultButton, btOK, "OK", {2760, 1560, 855, 375}},
};

// Enter typed straight into Text1 as a character counts as OK too, not only
// the dialog's own Enter key handling.
LRESULT CALLBACK text1Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR) noexcept {
    // A synthetic BN_CLICKED for OK sends Enter through the same onCommand path as a click.
    if (message == WM_CHAR && wParam == '\r') {
        HWND dialog = GetParent(hwnd);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(btOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, btOK)));
        return 0;
    }
    // WM_NCDESTROY is a window's last message, so the subclass is removed together with the box.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &text1Procedure, id);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

class FrmAccessPassword final : public ModalDialog {
public:
    std::string show(HWND owner) {
        if (!runModal(owner, DialogBorder::FixedDialog, 3735, 2040)) return kCancelAnswer;
        return enteredPassword_;
    }

private:
    void onCreate() override {
        addLayout(kLayout);
        if (HWND text1 = item(Text1)) {
            // Caps the box at kMaxPasswordLength characters.
            SendMessageA(text1, EM_LIMITTEXT, kMaxPasswordLength, 0);
            SetWindowSubclass(text1, &text1Procedure, 1, 0);
        }
    }

    bool onActivate() override {
        // The box is emptied on every activation, not only the first.
        setText(Text1, "");
        SetFocus(item(Text1));
        return true;
    }

    void onCommand(int id, int notification) override {
        // answered_ lets only the first click count; clicks arriving before the dialog closes are
        // ignored.
        if (answered_ || notification != BN_CLICKED) return;
        if (id == btOK) {
            answer(text(Text1));
        } else if (id == btCancel) {
            answer(kCancelAnswer);
        }
    }

    void answer(std::string text) {
        answered_ = true;
        enteredPassword_ = std::move(text);
        endDialog();
    }

    // Starts as the cancel answer, so a dialog that ends without a click answers Cancel.
    std::string enteredPassword_ = kCancelAnswer;
    bool answered_ = false;
};

}  // namespace

std::string showAccessPasswordPrompt(HWND owner) {
    FrmAccessPassword prompt;
    return prompt.show(owner);
}

void AccessPrompt::showInformation(const std::string& text) {
    showMessage(nullptr, text, MB_OK | MB_ICONINFORMATION);
}

void AccessPrompt::waitBeforeCheck(std::uint32_t milliseconds) { pumpingWait(milliseconds); }

}  // namespace fernshade::win32
