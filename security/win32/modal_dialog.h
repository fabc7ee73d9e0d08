// Base for the program's small modal windows: a standard dialog (#32770) made
// from an empty template in memory, its controls placed in twips at the
// screen's resolution, the classic 8-point MS Sans Serif, no system menu, and
// an owner that keeps it out of the taskbar. Nothing thrown inside escapes the
// dialog procedure.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/win32/win32_support.h"
#include "security/dialog_geometry.h"
#include "security/first_run_password_rules.h"

namespace fernshade::win32 {

using OwnedIcon = Owned<HICON, DestroyIcon>;
using OwnedWindow = Owned<HWND, DestroyWindow>;

enum class DialogBorder {
    FixedDialog,  // the raised dialog frame
    FixedSingle,  // a plain fixed frame
};

class ModalDialog {
public:
    ModalDialog() = default;
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;
    virtual ~ModalDialog() = default;

protected:
    // Shows the dialog with the given client size, centred on the screen, and
    // returns once endDialog has been called. false: it could not be shown.
    bool runModal(HWND owner, DialogBorder border, std::int32_t clientWidthTwips, std::int32_t clientHeightTwips);
    void endDialog();

    HWND hwnd() const { return hwnd_; }
    HWND item(int id) const { return GetDlgItem(hwnd_, id); }

    // Builds the controls; called once the window exists.
    virtual void onCreate() = 0;
    // Windows' own ways out (Escape, Alt+F4, WM_CLOSE) arrive here as IDCANCEL
    // at most; a dialog that ignores it cannot be closed that way.
    virtual void onCommand(int id, int notification) {}
    // The dialog has become the active window; true when the focus was placed.
    virtual bool onActivate() { return false; }

    // Controls; rectangles in twips relative to the dialog's client area.
    HWND addControl(const char* className, const char* text, DWORD style, const TwipRect& at, int id,
                    DWORD exStyle = 0);
    HWND addLabel(const char* text, std::int32_t leftTwips, std::int32_t topTwips, int id = -1);
    // A group box; it stays beneath every other control.
    HWND addFrame(const char* caption, const TwipRect& at);
    // A tab control with one tab; it stays beneath every other control.
    HWND addTabControl(const char* tabCaption, const TwipRect& at);
    // A multi-line text that other controls may overlap; it stays beneath them.
    HWND addBackgroundText(const char* text, const TwipRect& at, int id);
    // The program's closed padlock, 480 x 480 twips.
    HWND addPadlock(std::int32_t leftTwips, std::int32_t topTwips);
    // Single-line edit box showing "*" for each character.
    HWND addPasswordBox(const TwipRect& at, int id);

    std::string text(int id) const;
    void setText(int id, const std::string& value);
    void showMessage(std::string_view message, MessageIcon icon);

private:
    static INT_PTR CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    PixelRect pixels(const TwipRect& at) const;
    void place(std::int32_t clientWidthTwips, std::int32_t clientHeightTwips);

    HWND hwnd_ = nullptr;
    std::vector<HWND> beneath_;  // lowest first
    HFONT font_ = nullptr;  // the dialog's own, freed with it
    int dpiX_ = 96;
    int dpiY_ = 96;
    std::int32_t clientWidthTwips_ = 0;
    std::int32_t clientHeightTwips_ = 0;
    OwnedIcon padlock_;
};

}  // namespace fernshade::win32
