// Every word a window shows must be readable, whatever the font and the
// resolution: each text measured in the control's own font at the control's
// own width fits its control, each control lies inside its frame, page and
// window, no two controls lie on each other, and the window fits the work
// area of a 1024 x 768 screen at the same scale.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "dialog_driver.h"

namespace fernshade::testing {

struct FontRoom {
    SIZE line{};     // one line of the text, unwrapped
    int wrapped = 0;  // its height wrapped at a width
    int lineHeight = 0;
};

inline FontRoom measureText(HWND control, const std::string& text, int wrapWidth, bool noPrefix) {
    FontRoom room;
    HDC dc = GetDC(control);
    if (!dc) return room;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    room.lineHeight = metrics.tmHeight;
    RECT line{0, 0, 0, 0};
    const UINT prefix = noPrefix ? DT_NOPREFIX : 0;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &line, DT_CALCRECT | DT_SINGLELINE | prefix);
    room.line = {line.right - line.left, line.bottom - line.top};
    RECT wrapped{0, 0, wrapWidth, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | prefix);
    // A word longer than the width widens the measured rectangle: it would be cut.
    room.wrapped = wrapped.right - wrapped.left > wrapWidth ? INT_MAX : wrapped.bottom - wrapped.top;
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return room;
}

inline std::string describe(HWND control) {
    const std::string text = textOf(control);
    return classOf(control) + " \"" + (text.empty() ? std::to_string(GetDlgCtrlID(control)) : text) + "\"";
}

inline std::string rectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

inline bool isGroupBox(HWND control) {
    return lstrcmpiA(classOf(control).c_str(), "Button") == 0 &&
           (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}
inline bool isTabControl(HWND control) { return lstrcmpiA(classOf(control).c_str(), WC_TABCONTROLA) == 0; }
// A text other controls may lie on (it clips its siblings).
inline bool isBackgroundText(HWND control) {
    return lstrcmpiA(classOf(control).c_str(), "Static") == 0 && (GetWindowLongA(control, GWL_STYLE) & WS_CLIPSIBLINGS);
}

// A window that fills the screen on purpose (the cover) is not held to the work area.
enum class WindowRoom { WorkArea, WholeScreen };

// What the shown page of `dialog` (hidden or not) gets wrong, one line each;
// `dpi`: the resolution the window is laid out for, when not the screen's.
inline std::vector<std::string> textFitProblems(HWND dialog, int dpi = 0, WindowRoom windowRoom = WindowRoom::WorkArea) {
    std::vector<std::string> problems;
    auto problem = [&](HWND control, const std::string& what) { problems.push_back(describe(control) + ": " + what); };

    std::vector<HWND> shown;
    for (HWND child : childrenOf(dialog)) {
        if (GetParent(child) == dialog && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) shown.push_back(child);
    }
    RECT client{};
    GetClientRect(dialog, &client);
    if (dpi <= 0) {
        HDC screen = GetDC(nullptr);
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }

    // Each text inside its own control.
    for (HWND control : shown) {
        const std::string kind = classOf(control);
        const std::string text = textOf(control);
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        RECT inside{};
        GetClientRect(control, &inside);
        const int width = inside.right;
        const int height = inside.bottom;
        if (lstrcmpiA(kind.c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_LEFT && !text.empty()) {
            const FontRoom room = measureText(control, text, width, style & SS_NOPREFIX);
            if (room.wrapped > height) {
                problem(control, room.wrapped == INT_MAX ? "a word wider than " + std::to_string(width)
                                                         : "needs " + std::to_string(room.wrapped) + " of " +
                                                               std::to_string(height) + " pixels in height");
            }
        } else if (lstrcmpiA(kind.c_str(), "Button") == 0 && !text.empty()) {
            const FontRoom room = measureText(control, text, width, false);
            const int type = style & BS_TYPEMASK;
            int needed = room.line.cx;
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) needed += 2 * GetSystemMetrics(SM_CXEDGE) + 4;
            if (type == BS_GROUPBOX) needed += 2 * GetSystemMetrics(SM_CXEDGE) + 8;
            if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
                needed += GetSystemMetrics(SM_CXMENUCHECK) + 4;
            }
            if (needed > width) problem(control, "caption needs " + std::to_string(needed) + " of " + std::to_string(width));
            if (type != BS_GROUPBOX && room.lineHeight > height) problem(control, "lower than its caption");
        } else if (lstrcmpiA(kind.c_str(), "Edit") == 0) {
            const FontRoom room = measureText(control, "Xg", width, true);
            if (room.lineHeight > height) problem(control, "lower than a line of its font");
        } else if (isTabControl(control)) {
            if (SendMessageA(control, TCM_GETROWCOUNT, 0, 0) > 1) problem(control, "tabs in more than one row");
            const int count = static_cast<int>(SendMessageA(control, TCM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                RECT tab{};
                SendMessageA(control, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab));
                if (tab.right > width) problem(control, "tab " + std::to_string(i) + " beyond the right edge");
            }
        }
    }

    // Each control inside its frame or page (the smallest one around its
    // corner) and inside the window.
    for (HWND control : shown) {
        const RECT r = rectInParent(control);
        if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
            problem(control, "at " + rectText(r) + ", outside the window's " + rectText(client));
        }
        HWND holder = nullptr;
        LONG holderArea = LONG_MAX;
        for (HWND other : shown) {
            if (other == control || !(isGroupBox(other) || isTabControl(other))) continue;
            const RECT o = rectInParent(other);
            const LONG area = (o.right - o.left) * (o.bottom - o.top);
            const bool corner = r.left >= o.left && r.top >= o.top && r.left < o.right && r.top < o.bottom;
            if (corner && area < holderArea && area > (r.right - r.left) * (r.bottom - r.top)) {
                holder = other;
                holderArea = area;
            }
        }
        if (!holder) continue;
        RECT room = rectInParent(holder);
        if (isTabControl(holder)) {
            SendMessageA(holder, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&room));
        } else {
            // Below the frame's caption, inside its lines.
            room.top += measureText(holder, "Xg", 0, true).lineHeight;
            InflateRect(&room, -1, 0);
            room.bottom -= 1;
        }
        if (r.left < room.left || r.top < room.top || r.right > room.right || r.bottom > room.bottom) {
            problem(control, "at " + rectText(r) + ", outside " + describe(holder) + " " + rectText(room));
        }
    }

    // No control on another; controls may lie on a label below its last
    // line (and on a background text), but not on its words.
    auto occupied = [](HWND control) {
        RECT r = rectInParent(control);
        const std::string text = textOf(control);
        if (lstrcmpiA(classOf(control).c_str(), "Static") == 0 &&
            (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT && !text.empty()) {
            RECT inside{};
            GetClientRect(control, &inside);
            const int words = measureText(control, text, inside.right, true).wrapped;
            if (isBackgroundText(control) || words < r.bottom - r.top) r.bottom = r.top + words;
        }
        return r;
    };
    for (std::size_t a = 0; a < shown.size(); ++a) {
        if (isGroupBox(shown[a]) || isTabControl(shown[a])) continue;
        const RECT ra = occupied(shown[a]);
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            if (isGroupBox(shown[b]) || isTabControl(shown[b])) continue;
            const RECT rb = occupied(shown[b]);
            RECT both{};
            if (IntersectRect(&both, &ra, &rb)) {
                problem(shown[a], "at " + rectText(ra) + " lies on " + describe(shown[b]) + " at " + rectText(rb));
            }
        }
    }

    // The work area of 1024 x 768 less a taskbar, at the same scale.
    if (windowRoom == WindowRoom::WholeScreen) return problems;
    RECT window{};
    GetWindowRect(dialog, &window);
    if (window.right - window.left > MulDiv(1024, dpi, 96) || window.bottom - window.top > MulDiv(728, dpi, 96)) {
        problems.push_back("the window is " + rectText(window) + ", larger than the work area");
    }
    return problems;
}

// The window as it is on the screen now, frame and all, as 24-bit rows
// from the bottom up.
inline std::vector<char> screenPixels(const RECT& r, BITMAPINFOHEADER& info) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    info = {sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<char> pixels(static_cast<std::size_t>((width * 3 + 3) & ~3) * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// With FERNSHADE_SCREENSHOTS naming a folder, the window as a person sees it
// into NAME-DPI.bmp there (scripts/screenshots.sh makes PNGs of them).
inline void saveScreenshot(HWND window, const std::string& name) {
    char folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("FERNSHADE_SCREENSHOTS", folder, sizeof folder) || !IsWindowVisible(window)) return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    RECT r{};
    GetWindowRect(window, &r);
    // The window's own thread paints it: the picture is taken once it no
    // longer changes.
    BITMAPINFOHEADER info{};
    std::vector<char> pixels = screenPixels(r, info);
    int same = 0;
    waitUntil([&] {
        std::vector<char> now = screenPixels(r, info);
        same = now == pixels ? same + 1 : 0;
        pixels = std::move(now);
        return same >= 3;
    }, 5000);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(std::string(folder) + "\\" + name + "-" + std::to_string(dpi) + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

}  // namespace fernshade::testing
