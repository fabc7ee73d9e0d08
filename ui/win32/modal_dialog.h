// Base for the program's small modal windows: shown and run until the dialog
// ends itself, then gone. No system menu (so no close box), centred on the
// screen, owned by the caller's window or a hidden one (never in the taskbar).
// Escape, Alt+F4 and WM_CLOSE close nothing unless the dialog says so.
#pragma once

#include "ui/win32/dialog.h"

namespace fernshade::win32 {

class ModalDialog : public Dialog {
protected:
    // Shows the dialog with the given client size, centred on the screen, and
    // returns once endDialog has been called. false: it could not be shown.
    bool runModal(HWND owner, DialogBorder border, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips);
    void endDialog();

    // The dialog has become the active window; true when the focus was placed.
    virtual bool onActivate() { return false; }

    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace fernshade::win32
