// Base for a window that is created once, hidden and shown again with its
// state kept (selected tab, lists, what the derived class holds), shown
// modally: showModal disables the owner and returns when the window has been
// hidden or destroyed. The close box (and Alt+F4) destroys the window; the
// next showModal creates it afresh. Keyboard: Tab and Shift+Tab, Enter for the
// default button (IDOK), Escape for IDCANCEL, Ctrl+Tab and Ctrl+Shift+Tab (and
// Ctrl+Page Down/Up) for the pages of the tab control. When shown, the focus is
// on the page's first control, or on the tab control when that is a push
// button (so that Enter means OK).
#pragma once

#include "ui/win32/dialog.h"

namespace fernshade::win32 {

class PersistentDialog : public Dialog {
public:
    ~PersistentDialog() override;

    // Creates the window, hidden (the Load event: onCreate, then onLoad).
    // true when the window exists afterwards.
    bool create(HWND owner);
    // Creates the window when it does not exist, shows it and runs its own
    // message loop until it is hidden or destroyed.
    void showModal(HWND owner);
    // Hides the window (OK, Cancel); its state stays.
    void hide();
    // Destroys the window as the close box does (onUnload runs).
    void destroy();
    bool exists() const { return hwnd_ != nullptr; }
    bool shown() const { return hwnd_ && IsWindowVisible(hwnd_); }

protected:
    void configure(DialogBorder border, bool closeBox, std::int32_t clientWidthTwips,
                   std::int32_t clientHeightTwips);

    // After onCreate, each time the window is created.
    virtual void onLoad() {}
    // The window becomes the active one: when it is shown, and when it takes
    // the activation back from another window of the program (not from a
    // message box, a file dialog or another program).
    virtual void onActivate() {}
    // The window is being destroyed by the close box or destroy().
    virtual void onUnload() {}

    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool translateKey(MSG& msg);
    void focusOnShow();
    void releaseOwner();

    DialogBorder border_ = DialogBorder::FixedDialog;
    bool closeBox_ = true;
    HWND owner_ = nullptr;
    bool ownerDisabled_ = false;
    bool focusPending_ = false;
};

}  // namespace fernshade::win32
