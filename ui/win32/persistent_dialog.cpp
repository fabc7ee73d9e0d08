#include "ui/win32/persistent_dialog.h"

#include <commctrl.h>

#include <string>

namespace fernshade::win32 {

namespace {

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

}  // namespace fernshade::win32

namespace fernshade::win32 {

PersistentDialog::~PersistentDialog() {
    if (hwnd_) {
        releaseOwner();
        HWND window = hwnd_;
        // No events from a half-destroyed object.
        SetWindowLongPtrA(window, DWLP_USER, 0);
        hwnd_ = nullptr;
        DestroyWindow(window);
    }
}

void PersistentDialog::configure(DialogBorder border, bool closeBox, std::int32_t clientWidthTwips,
                                 std::int32_t clientHeightTwips) {
    border_ = border;
    closeBox_ = closeBox;
    setClientSize(clientWidthTwips, clientHeightTwips);
}

bool PersistentDialog::create(HWND owner) {
    if (hwnd_) return true;
    initialiseDialogControls();
    owner_ = owner;
    const std::vector<WORD> words = dialogTemplate(frameStyle(border_, closeBox_));
    CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), owner,
                               &Dialog::procedure, reinterpret_cast<LPARAM>(static_cast<Dialog*>(this)));
    if (!hwnd_) return false;
    onLoad();
    return hwnd_ != nullptr;
}

void PersistentDialog::showModal(HWND owner) {
    if (shown()) {
        SetForegroundWindow(hwnd_);
        return;
    }
    if (!create(owner)) return;
    if (owner_ && IsWindowEnabled(owner_)) {
        EnableWindow(owner_, FALSE);
        ownerDisabled_ = true;
    }
    onActivate();
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    focusPending_ = GetActiveWindow() != hwnd_;
    focusOnShow();

    MSG msg;
    while (hwnd_ && IsWindowVisible(hwnd_)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // The program is ending: hand the quit on to the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (hwnd_ && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd))) {
            if (translateKey(msg)) continue;
            if (IsDialogMessageA(hwnd_, &msg)) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    releaseOwner();
}

void PersistentDialog::focusOnShow() {
    HWND first = firstControlOfPage(selectedPage());
    // Enter on a focused push button presses that button; the window opens
    // with Enter meaning OK, so such a page starts on its tab instead.
    const bool pushButton = first && lstrcmpiA(className(first).c_str(), "Button") == 0 &&
                            ((GetWindowLongPtrA(first, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON ||
                             (GetWindowLongPtrA(first, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (pushButton || !first) first = tabControl();
    if (first) SetFocus(first);
}

bool PersistentDialog::translateKey(MSG& msg) {
    if (msg.message != WM_KEYDOWN || pageCount() <= 1 || !(GetKeyState(VK_CONTROL) & 0x8000)) return false;
    int step = 0;
    if (msg.wParam == VK_TAB) step = (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1;
    if (msg.wParam == VK_NEXT) step = 1;
    if (msg.wParam == VK_PRIOR) step = -1;
    if (step == 0) return false;
    const int count = pageCount();
    const int page = (selectedPage() + step + count) % count;
    selectPage(page);
    onPageSelected(page);
    if (HWND first = firstControlOfPage(page)) SetFocus(first);
    return true;
}

void PersistentDialog::releaseOwner() {
    // The owner is enabled again before this window goes, or Windows would
    // hand the activation to another program.
    if (ownerDisabled_ && owner_) EnableWindow(owner_, TRUE);
    ownerDisabled_ = false;
}

void PersistentDialog::hide() {
    if (!hwnd_) return;
    releaseOwner();
    ShowWindow(hwnd_, SW_HIDE);
}

void PersistentDialog::destroy() {
    if (!hwnd_) return;
    releaseOwner();
    DestroyWindow(hwnd_);
}

INT_PTR PersistentDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initialise();
        return FALSE;  // the focus is placed when the window is shown
    case WM_ACTIVATE:
        // The first activation after showing places the focus our way; the
        // dialog's default would take the first control, a button maybe.
        if (LOWORD(wParam) != WA_INACTIVE && focusPending_) {
            focusPending_ = false;
            focusOnShow();
            return TRUE;
        }
        // Only the activation handed back by another window of the program is
        // an Activate event here; showModal raises the one of showing itself.
        if (LOWORD(wParam) != WA_INACTIVE && IsWindowVisible(hwnd_) &&
            isProgramDialog(reinterpret_cast<HWND>(lParam)) && reinterpret_cast<HWND>(lParam) != hwnd_) {
            onActivate();
        }
        return FALSE;
    case WM_CLOSE:
        // The close box destroys; Escape and Cancel arrive as IDCANCEL instead.
        destroy();
        return TRUE;
    case WM_DESTROY:
        releaseOwner();
        onUnload();
        return FALSE;
    default: return Dialog::handle(message, wParam, lParam);
    }
}

}  // namespace fernshade::win32
