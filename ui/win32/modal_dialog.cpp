/*
 * Runs a dialog built on Dialog modally: runModal sizes it, builds its template and blocks in
 * DialogBoxIndirectParamA until endDialog ends it, while handle swallows every close request and
 * hands other messages to Dialog::handle.
 */
#include "ui/win32/modal_dialog.h"

namespace fernshade::win32 {

bool ModalDialog::runModal(HWND owner, DialogBorder border, std::int32_t clientWidthTwips,
                           std::int32_t clientHeightTwips) {
    setClientSize(clientWidthTwips, clientHeightTwips);
    initialiseDialogControls();

    // An unowned dialog would get a taskbar button.
    OwnedWindow hiddenOwner;
    // The hidden owner is destroyed as runModal returns, after the dialog has ended.
    if (!owner) {
        hiddenOwner.reset(CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          GetModuleHandleA(nullptr), nullptr));
        owner = hiddenOwner.get();
    }
    const std::vector<WORD> words = dialogTemplate(frameStyle(border, false));
    const INT_PTR result =
        DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), owner,
                                &Dialog::procedure, reinterpret_cast<LPARAM>(static_cast<Dialog*>(this)));
    hwnd_ = nullptr;
    // Only a dialog that could not be made returns -1; the IDOK from endDialog gives true.
    return result != -1;
}

void ModalDialog::endDialog() {
    if (hwnd_) EndDialog(hwnd_, IDOK);
}

INT_PTR ModalDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initialise();
        SetForegroundWindow(hwnd_);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && onActivate()) return TRUE;
        return FALSE;
    case WM_SYSCOMMAND:
        // A close request from Alt+F4 or the system menu is swallowed here: result 0, reported as
        // handled.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: return TRUE;
    default: return Dialog::handle(message, wParam, lParam);
    }
}

}  // namespace fernshade::win32
