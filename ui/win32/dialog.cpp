/*
 * Builds Win32 dialogs from an in-memory template and lays out their child controls from twip
 * rectangles, converted to pixels at the window's resolution. procedure links each window to its
 * Dialog through DWLP_USER when WM_INITDIALOG arrives, and passes messages to handle. handle turns
 * control notifications into the onCommand, onSliderMoved, onPageSelected and onNotify hooks.
 * Every control made through addControl is recorded in controls_ with its page, hidden flag and
 * twip rectangle. initialise, changeResolution and selectPage use that record to re-place, refit
 * to text, or show and hide the controls. initialise expects hwnd_ to be set. It resets per-window
 * state, reads the resolution, sizes the window, runs onCreate and then fits and centres it.
 */
#include "ui/win32/dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "ui/text_fit.h"
#include "ui/win32/resource_ids.h"

namespace fernshade::win32 {

namespace {

constexpr std::int32_t kPictureTwips = 480;
constexpr char kFontName[] = "MS Sans Serif";
// Point size used both in the template and when the font is rebuilt for a new resolution.
constexpr WORD kFontPoints = 8;
// Marks a window as one of these dialogs. initialise sets it, isProgramDialog tests it and
// procedure removes it on WM_NCDESTROY.
constexpr char kDialogProperty[] = "Fernshade.Dialog";
// A slider's last position, kept on the slider plus one, so that "none" (0)
// differs from every position.
constexpr char kPositionProperty[] = "Fernshade.Position";

void rememberSliderPosition(HWND slider, int position) {
    SetPropA(slider, kPositionProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(position) + 1));
}
// How far an open drop-down list reaches below its box.
constexpr int kDropDownPixels = 160;

// Windows 10's calls for a window's own resolution and for dialogs that
// rescale themselves; older systems (and Wine) have one resolution for all.
UINT dpiOfWindow(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once, on first call, through GetProcAddress, so the program still loads where
    // user32 lacks the function. A null pointer then yields 0, which callers read as no per-window
    // resolution.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    return getDpi ? getDpi(window) : 0;
}

void keepDialogFromRescalingItself(HWND dialog) {
    // DDC_DISABLE_ALL: this program places and sizes its controls itself.
    using SetBehaviourFn = BOOL(WINAPI*)(HWND, int, int);
    static const auto setBehaviour = reinterpret_cast<SetBehaviourFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetDialogDpiChangeBehavior")));
    // The flag is passed as both the mask and the value, which turns the behaviour on.
    if (setBehaviour) setBehaviour(dialog, 1, 1);
}

SIZE textExtent(HWND window, HFONT font, const char* text) {
    SIZE extent{0, 0};
    if (HDC dc = GetDC(window)) {
        // The font must be selected before measuring, because a fresh DC carries its own default
        // font. With a null font the DC's font is measured as it is.
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
        if (old) SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return extent;
}

void appendWide(std::vector<WORD>& out, std::string_view text) {
    // Each byte becomes one WORD, widened through unsigned char so bytes above 127 don't
    // sign-extend. The trailing 0 ends the string, as the template layout requires.
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
}

UINT iconFlags(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return MB_ICONINFORMATION;
    case MessageIcon::Warning: return MB_ICONWARNING;
    // None, and any value not listed, gives 0: the message box shows no icon.
    case MessageIcon::None: break;
    }
    return 0;
}

std::string className(HWND window) {
    char name[64] = {};
    // Class names longer than 63 characters are truncated; the names compared against here are
    // short.
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    // Shrinks the string to the count GetWindowTextA actually copied, which can be less than the
    // reported length. A failed copy, returning 0, gives an empty string.
    value.resize(static_cast<std::size_t>(std::max(0, GetWindowTextA(window, value.data(), length + 1))));
    return value;
}

// The height a static control's text takes wrapped at `width`, measured as the
// control draws it, in the font it has.
int wrappedTextHeight(HWND control, int width) {
    const std::string text = windowText(control);
    // The width is fixed and the height starts at 0; DT_CALCRECT with DT_WORDBREAK moves only the
    // bottom edge to fit the wrapped text.
    RECT r{0, 0, width, 0};
    HDC dc = GetDC(control);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT;
    // Follows the control's own prefix setting, so an '&' is measured the same way the control
    // draws it.
    if (GetWindowLongPtrA(control, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r.bottom - r.top;
}

// The width a one-line caption takes in the control's font; with
// `longestWord`, the widest of its words.
int captionWidth(HWND control, bool longestWord) {
    const std::string text = windowText(control);
    HDC dc = GetDC(control);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    int widest = 0;
    std::size_t start = 0;
    // With longestWord, each space-separated word is measured in turn. For "Save all", it measures
    // "Save", then "all": find gives npos, which min turns into 8. Then start becomes 9 and the
    // loop ends. Without longestWord, end is the full length, so there is a single pass.
    while (start <= text.size()) {
        const std::size_t end = longestWord ? std::min(text.find(' ', start), text.size()) : text.size();
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, text.c_str() + start, static_cast<int>(end - start), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        widest = std::max(widest, static_cast<int>(r.right - r.left));
        start = end + 1;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return widest;
}

RECT rectInDialog(HWND control, HWND dialog) {
    RECT r{};
    GetWindowRect(control, &r);
    // Both corners are mapped from screen to dialog client coordinates by treating the RECT as two
    // POINTs.
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

void initialiseDialogControls() {
    // Sliders and progress bars (ICC_BAR_CLASSES, ICC_PROGRESS_CLASS), tab
    // controls, list views: every common control the dialogs use.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                      ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
}

// Gives null before the window exists and after WM_NCDESTROY clears hwnd_.
HWND Dialog::item(int id) const { return hwnd_ ? GetDlgItem(hwnd_, id) : nullptr; }

bool Dialog::isProgramDialog(HWND window) { return window && GetPropA(window, kDialogProperty) != nullptr; }

std::vector<WORD> Dialog::dialogTemplate(DWORD style) {
    // Reserves the DLGTEMPLATE header as whole WORDs. The item count stays 0, because every
    // control is created later with CreateWindowExA.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    // DS_SETFONT is forced because the point size and face name are always appended after the
    // title. WS_VISIBLE is stripped, so creating the dialog does not show it.
    header.style = (style | DS_SETFONT) & ~WS_VISIBLE;
    std::memcpy(words.data(), &header, sizeof header);
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    appendWide(words, kMessageTitle);
    words.push_back(kFontPoints);
    appendWide(words, kFontName);
    return words;
}

DWORD Dialog::frameStyle(DialogBorder border, bool closeBox) {
    // Without WS_SYSMENU there is no control box and no close button.
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Any other DialogBorder value gets no modal frame.
    if (border == DialogBorder::FixedDialog) style |= DS_MODALFRAME;
    if (closeBox) style |= WS_SYSMENU;
    return style;
}

void Dialog::setClientSize(std::int32_t widthTwips, std::int32_t heightTwips) {
    clientWidthTwips_ = widthTwips;
    clientHeightTwips_ = heightTwips;
}

INT_PTR CALLBACK Dialog::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Dialog* self = nullptr;
    // WM_INITDIALOG carries the Dialog pointer as its creation parameter. Storing it in DWLP_USER
    // lets later messages find it. Messages that arrive earlier find 0 there and return FALSE.
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    INT_PTR result = FALSE;
    // An exception must not unwind through the system's window procedure. It is logged, and the
    // message counts as unhandled (FALSE).
    try {
        result = self->handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        debugLog(messageFailure("dialog message", message, error.what()));
    } catch (...) {
        debugLog(messageFailure("dialog message", message, "unknown error"));
    }
    // Unlinking both sides means later messages find no Dialog and item() returns null, so the
    // same object can create its window again.
    if (message == WM_NCDESTROY) {
        RemovePropA(hwnd, kDialogProperty);
        SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

INT_PTR Dialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lParam);
        // Our check boxes go between clear and checked only; greyed is set
        // from code, and a click on it checks the box.
        if (control && HIWORD(wParam) == BN_CLICKED &&
            (GetWindowLongPtrA(control, GWL_STYLE) & BS_TYPEMASK) == BS_3STATE) {
            // BS_3STATE boxes don't change on their own, so the click is applied here: checked
            // becomes clear, and clear or greyed becomes checked. onCommand then reads the new
            // state.
            const LRESULT now = SendMessageA(control, BM_GETCHECK, 0, 0);
            SendMessageA(control, BM_SETCHECK, now == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND control = reinterpret_cast<HWND>(lParam);
        // Scroll bars send these messages too; only trackbars go on.
        if (!control || lstrcmpiA(className(control).c_str(), TRACKBAR_CLASSA) != 0) return FALSE;
        const int id = GetDlgCtrlID(control);
        const int position = static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0));
        // Only a real change counts, as a slider's change event.
        const auto last = reinterpret_cast<INT_PTR>(GetPropA(control, kPositionProperty)) - 1;
        if (last != position) {
            rememberSliderPosition(control, position);
            onSliderMoved(id);
        }
        return TRUE;
    }
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // The new horizontal dpi is in the low word. The rectangle is the window position Windows
        // proposes.
        if (suggested) changeResolution(LOWORD(wParam), *suggested);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header) return FALSE;
        // Only a selection change on the tracked multi-page tab control switches pages; all other
        // notifications go to onNotify.
        if (header->hwndFrom == tabs_ && tabs_ && header->code == TCN_SELCHANGE) {
            const int page = static_cast<int>(SendMessageA(tabs_, TCM_GETCURSEL, 0, 0));
            selectPage(page);
            onPageSelected(page);
            return TRUE;
        }
        onNotify(*header);
        return TRUE;
    }
    default: return FALSE;
    }
}

void Dialog::initialise() {
    // A window made again (after a close box) starts with no controls.
    beneath_.clear();
    controls_.clear();
    columns_.clear();
    padlocks_.clear();
    // A window created again must not keep the scaled font or icon from its previous window.
    scaledFont_.reset();
    padlock_.reset();
    tabs_ = nullptr;
    currentPage_ = -1;
    creatingHidden_ = false;
    SetPropA(hwnd_, kDialogProperty, reinterpret_cast<HANDLE>(1));
    keepDialogFromRescalingItself(hwnd_);
    // The font the template's DS_SETFONT produced. addControl gives it to every control it
    // creates.
    font_ = reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0));
    if (HDC screen = GetDC(nullptr)) {
        // The screen's logical dpi is the fallback. The per-window value below replaces it when
        // the system provides one.
        dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    // The resolution of the monitor the window is on, where each has its own.
    if (const UINT dpi = dpiOfWindow(hwnd_)) dpiX_ = dpiY_ = static_cast<int>(dpi);
    // The window is sized to the declared twip client area before onCreate, and controls are
    // placed against that size. After fitting, placeClient runs again with the fitted size, which
    // can differ.
    place();
    onCreate();
    const SIZE fitted =
        fitControlsToText(twipsToPixels(clientWidthTwips_, dpiX_), twipsToPixels(clientHeightTwips_, dpiY_));
    placeClient(fitted.cx, fitted.cy);
    // Tab controls, frames and background texts lie beneath what they hold, so
    // that a click reaches the control and not the container.
    for (auto it = beneath_.rbegin(); it != beneath_.rend(); ++it) {
        // Walking backwards and sending each to HWND_BOTTOM leaves the first one added lowest. A
        // tab control added before a frame ends up beneath that frame.
        SetWindowPos(*it, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void Dialog::place() {
    placeClient(twipsToPixels(clientWidthTwips_, dpiX_), twipsToPixels(clientHeightTwips_, dpiY_));
}

void Dialog::placeClient(int clientWidth, int clientHeight) {
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the primary screen's full size from SM_CXSCREEN and SM_CYSCREEN.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Dialog::changeResolution(int dpi, const RECT& suggested) {
    // Only a change to one uniform dpi is handled, and a repeat of the current dpi returns at
    // once.
    if (dpi <= 0 || (dpi == dpiX_ && dpi == dpiY_)) return;
    dpiX_ = dpiY_ = dpi;
    LOGFONTA font{};
    // If the current font can't be read, a zeroed LOGFONT with face kFontName is used instead.
    if (!font_ || !GetObjectA(font_, sizeof font, &font)) lstrcpyA(font.lfFaceName, kFontName);
    // A negative height asks for that character height. For 8 points at 144 dpi, MulDiv(8, 144,
    // 72) is 16, so lfHeight is -16.
    font.lfHeight = -MulDiv(kFontPoints, dpi, 72);
    font.lfWidth = 0;
    HFONT scaled = CreateFontIndirectA(&font);
    if (scaled) {
        // FALSE skips a repaint per control; the whole window is invalidated at the end.
        for (const PageControl& c : controls_) SendMessageA(c.control, WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
        font_ = scaled;
        // font_ must change before placeControls, which measures sized-to-text labels in font_.
        scaledFont_.reset(scaled);  // the previous scaled font is no longer in use
    }
    // The icon was loaded at the old pixel size. Dropping it makes padlockIcon load it again at
    // the new size during placeControls.
    padlock_.reset();
    placeControls();
    const SIZE fitted =
        fitControlsToText(twipsToPixels(clientWidthTwips_, dpiX_), twipsToPixels(clientHeightTwips_, dpiY_));
    RECT frame{0, 0, fitted.cx, fitted.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
    // Keeps the position Windows suggests, but uses the size from the refit rather than the
    // suggested size.
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Dialog::placeControls() {
    for (const PageControl& c : controls_) {
        // Starts from the remembered twip rectangle rather than the current position, so fitting
        // moves and rounding don't build up over repeated rescaling.
        PixelRect r = pixels(c.at);
        if (c.sizedToText) {
            const std::string text = windowText(c.control);
            const SIZE extent = textExtent(hwnd_, font_, text.c_str());
            r.width = extent.cx;
            r.height = extent.cy;
        } else if (lstrcmpiA(className(c.control).c_str(), WC_COMBOBOXA) == 0) {
            // A combo box's window height includes its open list: 160 pixels at 96 dpi, 240 at
            // 144.
            r.height += MulDiv(kDropDownPixels, dpiY_, kDefaultDpi);
        }
        SetWindowPos(c.control, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (HWND picture : padlocks_) {
        // Padlocks were already placed in the loop above. Their rectangle is read back so it can
        // be restored after the new icon resizes them.
        const RECT before = rectInDialog(picture, hwnd_);
        SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(padlockIcon()), 0);
        SetWindowPos(picture, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const ListColumn& column : columns_) {
        // Widths are derived again from the stored twips, so each rescale starts from the same
        // value.
        SendMessageA(item(column.id), LVM_SETCOLUMNWIDTH, column.index, twipsToPixels(column.widthTwips, dpiX_));
    }
}

HICON Dialog::padlockIcon() {
    if (!padlock_) {
        // 480 twips is a third of an inch: 32 pixels at 96 dpi, 48 at 144.
        const PixelRect r = pixels({0, 0, kPictureTwips, kPictureTwips});
        padlock_.reset(static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(FERNSHADE_ICON_ACTIVE),
                                                     IMAGE_ICON, r.width, r.height, LR_DEFAULTCOLOR)));
    }
    return padlock_.get();
}

SIZE Dialog::fitControlsToText(int clientWidth, int clientHeight) {
    std::vector<FitBox> boxes;
    std::vector<HWND> windows;
    for (const PageControl& c : controls_) {
        // What is never shown needs no room.
        if (c.neverShown) continue;
        const std::string kind = className(c.control);
        const LONG_PTR style = GetWindowLongPtrA(c.control, GWL_STYLE);
        FitKind fit = FitKind::Other;
        if (lstrcmpiA(kind.c_str(), WC_TABCONTROLA) == 0 ||
            (lstrcmpiA(kind.c_str(), "Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX)) {
            fit = FitKind::Container;
        } else if (lstrcmpiA(kind.c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_LEFT &&
                   GetWindowTextLengthA(c.control) > 0) {
            // Static text counts as Background only if it was added through addBackgroundText.
            const bool background = std::find(beneath_.begin(), beneath_.end(), c.control) != beneath_.end();
            fit = background ? FitKind::Background : c.sizedToText ? FitKind::SizedText : FitKind::Text;
        } else if (lstrcmpiA(kind.c_str(), "Button") == 0 &&
                   ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
            fit = FitKind::Button;
        } else if (lstrcmpiA(kind.c_str(), "Edit") == 0 || lstrcmpiA(kind.c_str(), WC_COMBOBOXA) == 0) {
            fit = FitKind::Field;
        }
        const RECT r = rectInDialog(c.control, hwnd_);
        // boxes and windows grow in step, so index i in the callbacks and in fitted.rects refers
        // to the same control.
        boxes.push_back({{r.left, r.top, r.right - r.left, r.bottom - r.top}, c.page, fit});
        windows.push_back(c.control);
    }
    // As much room as the grid keeps between a label and the box beside it.
    const int gap = twipsToPixels(60, dpiX_);
    // A push button's caption keeps clear of its raised edges.
    const int buttonPadding = 2 * GetSystemMetrics(SM_CXEDGE) + 4;
    const FittedLayout fitted = fitToText(
        boxes, clientWidth, clientHeight, gap,
        [&](std::size_t i, int width) { return wrappedTextHeight(windows[i], width); },
        [&](std::size_t i) {
            // A push button is measured on its whole caption plus padding. Other controls are
            // measured on their longest word, the narrowest width their text can wrap to.
            return boxes[i].kind == FitKind::Button ? captionWidth(windows[i], false) + buttonPadding
                                                    : captionWidth(windows[i], true);
        });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PixelRect& r = fitted.rects[i];
        // Controls whose rectangle did not change are not moved, which spares needless repaints.
        if (r == boxes[i].rect) continue;
        SetWindowPos(windows[i], nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return {fitted.clientWidth, fitted.clientHeight};
}

PixelRect Dialog::pixels(const TwipRect& at) const { return toPixels(at, dpiX_, dpiY_); }

void Dialog::remember(HWND control, const TwipRect& at) {
    // Failed creations are not recorded. Callers that use controls_.back() after a non-null result
    // depend on this.
    if (control) controls_.push_back({control, currentPage_, creatingHidden_, at});
}

void Dialog::addLayout(std::span<const LayoutRow> rows) {
    for (const LayoutRow& row : rows) {
        // The page and hidden flag are set per row so that addControl and remember pick them up.
        // They are reset after the loop, so later additions belong to no page and are visible.
        currentPage_ = row.page;
        creatingHidden_ = row.hidden;
        const TwipRect& at = row.at;
        switch (row.kind) {
        case ControlKind::Tabs: {
            std::vector<std::string> captions;
            // "General|Advanced" gives two captions, text without '|' gives one, and "A|" gives
            // "A" and "".
            for (std::string_view rest = row.caption;;) {
                const std::size_t bar = rest.find('|');
                captions.emplace_back(rest.substr(0, bar));
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
            // A single caption with no id goes to the single-tab overload, which neither becomes
            // tabs_ nor switches pages.
            if (captions.size() == 1 && row.id < 0) {
                addTabControl(row.caption, at);
            } else {
                addTabControl(captions, at, row.id);
            }
            break;
        }
        case ControlKind::Frame: addFrame(row.caption, at, row.id); break;
        case ControlKind::Padlock: {
            HWND picture = addPadlock(at.left, at.top);
            // addPadlock creates the picture with id -1; the row's id is set afterwards so item()
            // can find it.
            if (picture && row.id >= 0) SetWindowLongPtrA(picture, GWLP_ID, row.id);
            break;
        }
        case ControlKind::Label: addLabel(row.caption, at.left, at.top, row.id); break;
        case ControlKind::TextBlock: addTextBlock(row.caption, at, row.id); break;
        case ControlKind::BackgroundText: addBackgroundText(row.caption, at, row.id); break;
        case ControlKind::Button: addButton(row.caption, at, row.id); break;
        case ControlKind::DefaultButton: addButton(row.caption, at, row.id, true); break;
        case ControlKind::EditBox: addEditBox(at, row.id); break;
        case ControlKind::PasswordBox: addPasswordBox(at, row.id); break;
        case ControlKind::CheckBox: addCheckBox(at, row.id, row.caption); break;
        case ControlKind::FirstOptionButton: addOptionButton(at, row.id, true, row.caption); break;
        case ControlKind::OptionButton: addOptionButton(at, row.id, false, row.caption); break;
        case ControlKind::ComboBox: addComboBox(at, row.id, {}); break;
        case ControlKind::Slider: addSlider(at, row.id, row.minimum, row.maximum, 1, row.largeStep); break;
        case ControlKind::ListView: addListView(at, row.id, LVS_SINGLESEL); break;
        case ControlKind::ProgressBar: addProgressBar(at, row.id, row.minimum, row.maximum); break;
        }
    }
    currentPage_ = -1;
    creatingHidden_ = false;
}

void Dialog::setComboEntries(int id, const std::vector<std::string>& entries) {
    HWND box = item(id);
    if (!box) return;
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

HWND Dialog::addControl(const char* className, const char* text, DWORD style, const TwipRect& at, int id,
                        DWORD exStyle) {
    const PixelRect r = pixels(at);
    // A control on a page is visible only when that page is selected. A control with page -1 is
    // visible unless hidden.
    const bool visible = !creatingHidden_ && (currentPage_ < 0 || currentPage_ == selectedPage_);
    HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | (visible ? WS_VISIBLE : 0) | style, r.left,
                                   r.top, r.width, r.height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    if (control && font_) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    remember(control, at);
    return control;
}

HWND Dialog::addLabel(const char* text, std::int32_t leftTwips, std::int32_t topTwips, int id) {
    // Sized to its text, like an autosized label.
    const SIZE extent = textExtent(hwnd_, font_, text);
    const PixelRect r = pixels({leftTwips, topTwips, 0, 0});
    // Remembered with a zero size. Because sizedToText is set, placeControls measures the text
    // again instead of using this rectangle.
    HWND label = addControl("STATIC", text, SS_LEFT | SS_NOPREFIX, {leftTwips, topTwips, 0, 0}, id);
    if (label) {
        SetWindowPos(label, nullptr, r.left, r.top, extent.cx, extent.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        // back() is this label, since remember has just pushed it.
        controls_.back().sizedToText = true;
    }
    return label;
}

HWND Dialog::addTextBlock(const char* text, const TwipRect& at, int id) {
    return addControl("STATIC", text, SS_LEFT | SS_NOPREFIX, at, id);
}

HWND Dialog::addFrame(const char* caption, const TwipRect& at, int id) {
    HWND frame = addControl("BUTTON", caption, BS_GROUPBOX | WS_CLIPSIBLINGS, at, id);
    if (frame) beneath_.push_back(frame);
    return frame;
}

HWND Dialog::addTabControl(const char* tabCaption, const TwipRect& at) {
    // This control only goes into beneath_; it is not stored in tabs_, so its clicks never reach
    // selectPage.
    HWND tab = addControl(WC_TABCONTROLA, "", WS_CLIPSIBLINGS, at, -1);
    if (!tab) return nullptr;
    TCITEMA page{};
    page.mask = TCIF_TEXT;
    // A copy is needed because pszText is a non-const char pointer.
    std::string caption = tabCaption;
    page.pszText = caption.data();
    SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&page));
    beneath_.push_back(tab);
    return tab;
}

HWND Dialog::addTabControl(const std::vector<std::string>& tabCaptions, const TwipRect& at, int id) {
    HWND tab = addControl(WC_TABCONTROLA, "", WS_CLIPSIBLINGS | WS_TABSTOP | WS_GROUP, at, id);
    if (!tab) return nullptr;
    // Narrow padding, so that every tab of a full row shows without scrolling.
    SendMessageA(tab, TCM_SETPADDING, 0, MAKELPARAM(3, 3));
    int index = 0;
    for (const std::string& text : tabCaptions) {
        TCITEMA page{};
        page.mask = TCIF_TEXT;
        std::string caption = text;
        page.pszText = caption.data();
        SendMessageA(tab, TCM_INSERTITEMA, index++, reinterpret_cast<LPARAM>(&page));
    }
    // Shows the page held in selectedPage_, which selectPage may have set before the window
    // existed.
    SendMessageA(tab, TCM_SETCURSEL, selectedPage_, 0);
    // Only the most recently added multi-page tab control is tracked.
    tabs_ = tab;
    beneath_.push_back(tab);
    return tab;
}

HWND Dialog::addBackgroundText(const char* text, const TwipRect& at, int id) {
    HWND label = addControl("STATIC", text, SS_LEFT | SS_NOPREFIX | WS_CLIPSIBLINGS, at, id);
    if (label) beneath_.push_back(label);
    return label;
}

HWND Dialog::addPadlock(std::int32_t leftTwips, std::int32_t topTwips) {
    const TwipRect at{leftTwips, topTwips, kPictureTwips, kPictureTwips};
    const PixelRect r = pixels(at);
    HWND picture = addControl("STATIC", "", SS_ICON | SS_REALSIZECONTROL, at, -1);
    if (picture) padlocks_.push_back(picture);
    // padlockIcon loads the icon on its first call and keeps it in padlock_.
    if (picture && padlockIcon()) {
        SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(padlock_.get()), 0);
        // Setting the icon may resize the control to the icon's own size.
        SetWindowPos(picture, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return picture;
}

HWND Dialog::addPasswordBox(const TwipRect& at, int id) {
    HWND box = addControl("EDIT", "", ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, at, id, WS_EX_CLIENTEDGE);
    if (box) SendMessageA(box, EM_SETPASSWORDCHAR, '*', 0);
    return box;
}

HWND Dialog::addButton(const char* caption, const TwipRect& at, int id, bool isDefault) {
    return addControl("BUTTON", caption, (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_GROUP, at,
                      id);
}

HWND Dialog::addEditBox(const TwipRect& at, int id) {
    return addControl("EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, at, id, WS_EX_CLIENTEDGE);
}

HWND Dialog::addCheckBox(const TwipRect& at, int id, const char* caption) {
    return addControl("BUTTON", caption, BS_3STATE | WS_TABSTOP | WS_GROUP, at, id);
}

HWND Dialog::addOptionButton(const TwipRect& at, int id, bool firstOfGroup, const char* caption) {
    // Only the first option of a group carries WS_GROUP and WS_TABSTOP. The group runs until the
    // next WS_GROUP control; buttons, edit boxes, check boxes and the other add methods all set
    // that style.
    return addControl("BUTTON", caption, BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0), at, id);
}

HWND Dialog::addComboBox(const TwipRect& at, int id, const std::vector<std::string>& entries) {
    HWND box = addControl(WC_COMBOBOXA, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, at,
                          id);
    if (!box) return nullptr;
    const PixelRect r = pixels(at);
    // The list's height is added only to the window; the remembered twip rectangle keeps the box's
    // own size.
    SetWindowPos(box, nullptr, 0, 0, r.width, r.height + kDropDownPixels, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const std::string& entry : entries) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    return box;
}

HWND Dialog::addSlider(const TwipRect& at, int id, int minimum, int maximum, int smallStep, int largeStep) {
    HWND slider = addControl(TRACKBAR_CLASSA, "", TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | WS_TABSTOP | WS_GROUP, at, id);
    if (!slider) return nullptr;
    SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELPARAM(minimum, maximum));
    SendMessageA(slider, TBM_SETTICFREQ, 1, 0);
    SendMessageA(slider, TBM_SETLINESIZE, 0, smallStep);
    SendMessageA(slider, TBM_SETPAGESIZE, 0, largeStep);
    // Starts at the minimum and records it, so only a later change of position reaches
    // onSliderMoved.
    SendMessageA(slider, TBM_SETPOS, TRUE, minimum);
    rememberSliderPosition(slider, minimum);
    return slider;
}

HWND Dialog::addListView(const TwipRect& at, int id, DWORD extraStyle) {
    HWND list = addControl(WC_LISTVIEWA, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP | extraStyle, at,
                           id, WS_EX_CLIENTEDGE);
    if (list) SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    return list;
}

void Dialog::addListViewColumn(int id, int index, const char* caption, std::int32_t widthTwips) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    std::string text = caption;
    column.pszText = text.data();
    column.cx = twipsToPixels(widthTwips, dpiX_);
    column.iSubItem = index;
    SendMessageA(item(id), LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
    columns_.push_back({id, index, widthTwips});
}

HWND Dialog::addProgressBar(const TwipRect& at, int id, int minimum, int maximum) {
    HWND bar = addControl(PROGRESS_CLASSA, "", 0, at, id);
    if (bar) SendMessageA(bar, PBM_SETRANGE32, minimum, maximum);
    return bar;
}

int Dialog::pageCount() const { return tabs_ ? static_cast<int>(SendMessageA(tabs_, TCM_GETITEMCOUNT, 0, 0)) : 0; }

void Dialog::selectPage(int page) {
    // An out-of-range page is ignored. Without a tab control there is no count, so any
    // non-negative page is accepted.
    if (page < 0 || (tabs_ && page >= pageCount())) return;
    selectedPage_ = page;
    // Before the window exists, the page is only stored for addControl and addTabControl to use.
    if (!hwnd_) return;
    // Skipped when the tab control already shows the page, as it does after TCN_SELCHANGE.
    if (tabs_ && SendMessageA(tabs_, TCM_GETCURSEL, 0, 0) != page) SendMessageA(tabs_, TCM_SETCURSEL, page, 0);
    // One repaint for the whole switch, not one per control. WM_SETREDRAW
    // works through WS_VISIBLE, so a hidden window is left alone.
    const bool shown = IsWindowVisible(hwnd_) != FALSE;
    if (shown) SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
    HWND focus = GetFocus();
    bool focusHidden = false;
    for (const PageControl& c : controls_) {
        // Controls that belong to no page keep their current visibility.
        if (c.page < 0) continue;
        const bool show = c.page == page && !c.neverShown;
        if (!show && c.control == focus) focusHidden = true;
        ShowWindow(c.control, show ? SW_SHOWNA : SW_HIDE);
    }
    if (shown) {
        SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    // The keyboard must never be left on a control nobody can see.
    if (focusHidden && tabs_) SetFocus(tabs_);
}

// Gives the first enabled tab stop of the page in creation order, or null if there is none.
HWND Dialog::firstControlOfPage(int page) const {
    for (const PageControl& c : controls_) {
        if (c.page != page || c.neverShown) continue;
        const LONG_PTR style = GetWindowLongPtrA(c.control, GWL_STYLE);
        if ((style & WS_TABSTOP) && !(style & WS_DISABLED)) return c.control;
    }
    return nullptr;
}

std::string Dialog::text(int id) const {
    HWND control = item(id);
    if (!control) return {};
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, value.data(), length + 1);
    value.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return value;
}

void Dialog::setText(int id, const std::string& value) {
    if (hwnd_) SetDlgItemTextA(hwnd_, id, value.c_str());
}

void Dialog::enable(int id, bool enabled) {
    HWND control = item(id);
    if (!control) return;
    // A control that loses its enabled state while it has the focus hands the
    // focus on, or the keyboard would be left on a dead control.
    if (!enabled && GetFocus() == control && hwnd_) SendMessageA(hwnd_, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(control, enabled ? TRUE : FALSE);
}

int Dialog::checkValue(int id) const { return static_cast<int>(SendMessageA(item(id), BM_GETCHECK, 0, 0)); }

void Dialog::setCheckValue(int id, int value) { SendMessageA(item(id), BM_SETCHECK, static_cast<WPARAM>(value), 0); }

int Dialog::sliderPosition(int id) const { return static_cast<int>(SendMessageA(item(id), TBM_GETPOS, 0, 0)); }

void Dialog::setSliderPosition(int id, int position) {
    HWND slider = item(id);
    if (!slider) return;
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    const int now = static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
    // Stores the position the trackbar actually took, after it clamps the value into range. A
    // following scroll message at that position is then not reported as a move, and setting from
    // code never calls onSliderMoved.
    rememberSliderPosition(slider, now);
}

void Dialog::selectComboEntry(int id, int index) { SendMessageA(item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void Dialog::selectOption(int id) {
    HWND option = item(id);
    if (!option) return;
    // Clears the other options of its group, as a click would; the group runs
    // from the control marked WS_GROUP to the next one so marked, shown or not.
    HWND first = option;
    // Walks back through the siblings to the group's first control. If no sibling is marked, the
    // walk stops at the first sibling.
    while (!(GetWindowLongPtrA(first, GWL_STYLE) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND other = first; other; other = GetWindow(other, GW_HWNDNEXT)) {
        if (other != first && (GetWindowLongPtrA(other, GWL_STYLE) & WS_GROUP)) break;
        // Only auto radio buttons are cleared; other controls in the group are left alone.
        if (other != option && (GetWindowLongPtrA(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    // Checked after the others are cleared, so exactly one option of the group ends up checked.
    SendMessageA(option, BM_SETCHECK, BST_CHECKED, 0);
}

bool Dialog::optionSelected(int id) const { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Dialog::showMessage(std::string_view message, MessageIcon icon) {
    // The dialog window owns the message box. MessageIcon::None adds no icon flag.
    win32::showMessage(hwnd_, std::string(message), MB_OK | iconFlags(icon));
}

}  // namespace fernshade::win32
