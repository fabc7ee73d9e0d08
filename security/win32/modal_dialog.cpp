/*
 * Builds each modal dialog at run time: runModal hands Windows an in-memory template with no
 * controls, and the static procedure ties the window to its ModalDialog through DWLP_USER. On
 * WM_INITDIALOG, handle reads the dialog font and the screen's dpi, sizes and centres the window,
 * lets onCreate add controls, then sends the containers in beneath_ to the bottom of the z-order.
 * Controls are placed from twips through those dpi values and get the dialog font. The close
 * command and WM_CLOSE are swallowed, so only endDialog closes the window.
 */
#include "security/win32/modal_dialog.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/win32/resource_ids.h"
#include "security/password_text.h"

namespace fernshade::win32 {

namespace {

// Side of the square padlock picture in twips, scaled to pixels at the screen's dpi.
constexpr std::int32_t kPictureTwips = 480;
constexpr char kFontName[] = "MS Sans Serif";
constexpr WORD kFontPoints = 8;

// Each byte becomes one UTF-16 unit of the same value, followed by the terminating zero the
// template's strings need.
void appendWide(std::vector<WORD>& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
}

// An empty dialog template: no controls, the standard dialog class, the
// program's title and the classic dialog font.
std::vector<WORD> emptyTemplate(DWORD style) {
    // The fixed header first, as whole WORDs; cdit stays zero, and x, y, cx and cy stay zero
    // because place sizes the window later.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    header.style = style;
    std::memcpy(words.data(), &header, sizeof header);
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    appendWide(words, kMessageTitle);
    words.push_back(kFontPoints);
    appendWide(words, kFontName);
    return words;
}

UINT iconFlags(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return MB_ICONINFORMATION;
        case MessageIcon::Warning:
            return MB_ICONWARNING;
        case MessageIcon::None:
            break;
    }
    return 0;
}

}  // namespace

bool ModalDialog::runModal(HWND owner, DialogBorder border, std::int32_t clientWidthTwips,
                           std::int32_t clientHeightTwips) {
    clientWidthTwips_ = clientWidthTwips;
    clientHeightTwips_ = clientHeightTwips;
    // Tab controls come from the common controls library, which must be registered before the
    // dialog creates them.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // An unowned dialog would get a taskbar button.
    OwnedWindow hiddenOwner;
    if (!owner) {
        hiddenOwner.reset(CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          GetModuleHandleA(nullptr), nullptr));
        owner = hiddenOwner.get();
    }
    // No WS_SYSMENU: no control box and no close button.
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    if (border == DialogBorder::FixedDialog) style |= DS_MODALFRAME;
    const std::vector<WORD> dialogTemplate = emptyTemplate(style);
    const INT_PTR result =
        DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()),
                                owner, &ModalDialog::procedure, reinterpret_cast<LPARAM>(this));
    // The window is gone once DialogBoxIndirectParamA returns, so a later endDialog does nothing.
    hwnd_ = nullptr;
    // -1 is the result when the dialog could not be created; any other result, IDOK from endDialog
    // included, counts as shown.
    return result != -1;
}

void ModalDialog::endDialog() {
    if (hwnd_) EndDialog(hwnd_, IDOK);
}

INT_PTR CALLBACK ModalDialog::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    ModalDialog* self = nullptr;
    // WM_INITDIALOG is the first message that carries this pointer in lParam. Messages sent before
    // it, such as the template's font being set, find DWLP_USER still zero and get FALSE, which
    // leaves them to the default handling.
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<ModalDialog*>(lParam);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    // Exceptions are written to stderr and turned into FALSE, since none may cross back into the
    // window manager.
    try {
        return self->handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fernshade: dialog message 0x%x: %s\n", message, error.what());
    } catch (...) {
        std::fprintf(stderr, "fernshade: dialog message 0x%x: unknown error\n", message);
    }
    return FALSE;
}

INT_PTR ModalDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            font_ = reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0));
            if (HDC screen = GetDC(nullptr)) {
                dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
                dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
                ReleaseDC(nullptr, screen);
            }
            place(clientWidthTwips_, clientHeightTwips_);
            onCreate();
            // Tab controls, frames and background texts lie beneath what they
            // hold, so that a click reaches the control and not the container.
            for (auto it = beneath_.rbegin(); it != beneath_.rend(); ++it) {
                // Walking the list backwards pushes the last container to the bottom first, so
                // beneath_[0] ends up lowest, in keeping with its lowest-first order.
                SetWindowPos(*it, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            SetForegroundWindow(hwnd_);
            return TRUE;
        }
        case WM_ACTIVATE:
            // Returning TRUE after onActivate has placed the focus keeps the dialog manager's
            // default activation from moving it elsewhere.
            if (LOWORD(wParam) != WA_INACTIVE && onActivate()) return TRUE;
            return FALSE;
        case WM_COMMAND:
            // Every command, IDCANCEL from Escape included, is passed on and counted as handled.
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are the system's own, so they are masked off
            // before comparing with SC_CLOSE; the close is then refused with a result of 0.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            // Claimed without calling EndDialog, so the window stays open.
            return TRUE;
        default:
            return FALSE;
    }
}

void ModalDialog::place(std::int32_t clientWidthTwips, std::int32_t clientHeightTwips) {
    // The client size in pixels is grown by the caption and frame that the window's real styles
    // give it.
    RECT frame{0, 0, twipsToPixels(clientWidthTwips, dpiX_), twipsToPixels(clientHeightTwips, dpiY_)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

PixelRect ModalDialog::pixels(const TwipRect& at) const { return toPixels(at, dpiX_, dpiY_); }

HWND ModalDialog::addControl(const char* className, const char* text, DWORD style, const TwipRect& at, int id,
                             DWORD exStyle) {
    const PixelRect r = pixels(at);
    HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width,
                                   r.height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    // A control made with CreateWindowExA uses the system font until told otherwise; FALSE skips
    // the immediate redraw.
    if (control && font_) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
}

HWND ModalDialog::addLabel(const char* text, std::int32_t leftTwips, std::int32_t topTwips, int id) {
    // Sized to its text, like an autosized label.
    SIZE extent{0, 0};
    if (HDC dc = GetDC(hwnd_)) {
        // The text is measured in the dialog font, so the label's size fits what it draws; the old
        // font goes back before the DC is released.
        HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
        if (old) SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
    }
    const PixelRect r = pixels({leftTwips, topTwips, 0, 0});
    HWND label = addControl("STATIC", text, SS_LEFT | SS_NOPREFIX, {leftTwips, topTwips, 0, 0}, id);
    // Created at zero size, then given the measured extent once it exists.
    if (label) SetWindowPos(label, nullptr, r.left, r.top, extent.cx, extent.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return label;
}

HWND ModalDialog::addFrame(const char* caption, const TwipRect& at) {
    HWND frame = addControl("BUTTON", caption, BS_GROUPBOX | WS_CLIPSIBLINGS, at, -1);
    if (frame) beneath_.push_back(frame);
    return frame;
}

HWND ModalDialog::addTabControl(const char* tabCaption, const TwipRect& at) {
    HWND tab = addControl(WC_TABCONTROLA, "", WS_CLIPSIBLINGS, at, -1);
    if (!tab) return nullptr;
    TCITEMA page{};
    page.mask = TCIF_TEXT;
    // TCITEMA takes a non-const pointer, so the caption is copied into a string that lives until
    // the message returns.
    std::string caption = tabCaption;
    page.pszText = caption.data();
    SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&page));
    beneath_.push_back(tab);
    return tab;
}

HWND ModalDialog::addBackgroundText(const char* text, const TwipRect& at, int id) {
    HWND label = addControl("STATIC", text, SS_LEFT | SS_NOPREFIX | WS_CLIPSIBLINGS, at, id);
    if (label) beneath_.push_back(label);
    return label;
}

HWND ModalDialog::addPadlock(std::int32_t leftTwips, std::int32_t topTwips) {
    const TwipRect at{leftTwips, topTwips, kPictureTwips, kPictureTwips};
    const PixelRect r = pixels(at);
    HWND picture = addControl("STATIC", "", SS_ICON | SS_REALSIZECONTROL, at, -1);
    // Loaded at the picture's pixel size, so the icon is scaled once, and held in padlock_ while
    // the picture shows it.
    padlock_.reset(static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_ACTIVE),
                                                 IMAGE_ICON, r.width, r.height, LR_DEFAULTCOLOR)));
    if (picture && padlock_) {
        SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(padlock_.get()), 0);
        // Setting the icon may resize the control to the icon's own size.
        SetWindowPos(picture, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return picture;
}

HWND ModalDialog::addPasswordBox(const TwipRect& at, int id) {
    HWND box = addControl("EDIT", "", ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, at, id, WS_EX_CLIENTEDGE);
    if (box) SendMessageA(box, EM_SETPASSWORDCHAR, '*', 0);
    if (box) SendMessageA(box, EM_LIMITTEXT, kMaxPasswordLength, 0);
    return box;
}

std::string ModalDialog::text(int id) const {
    HWND control = item(id);
    if (!control) return {};
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, value.data(), length + 1);
    // The buffer has room for the terminating zero; resizing to the count actually copied drops
    // it, and a failed copy gives an empty string.
    value.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return value;
}

// Goes through the dialog handle, so it has no effect after the dialog has ended and hwnd_ is
// null.
void ModalDialog::setText(int id, const std::string& value) { SetDlgItemTextA(hwnd_, id, value.c_str()); }

void ModalDialog::showMessage(std::string_view message, MessageIcon icon) {
    win32::showMessage(hwnd_, std::string(message), MB_OK | iconFlags(icon));
}

}  // namespace fernshade::win32
