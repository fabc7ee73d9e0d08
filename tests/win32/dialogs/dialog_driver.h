// Drives a modal dialog from a second thread while the test's own thread sits
// in the dialog's modal loop: finds windows by class and title, types, clicks
// buttons by caption and reads message boxes. Every wait polls with a deadline.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fernshade::testing {

inline constexpr char kTitle[] = "Bluetooth PC Fernshade!";

inline std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

inline std::string textOf(HWND window) {
    char buffer[1024] = {};
    DWORD_PTR copied = 0;
    // Through WM_GETTEXT with a timeout: the window's thread may be busy.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    return std::string(buffer, copied);
}

inline BOOL CALLBACK collectWindow(HWND window, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
    return TRUE;
}

inline std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, &collectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

inline std::vector<HWND> topWindowsOf(DWORD thread) {
    std::vector<HWND> found;
    EnumThreadWindows(thread, &collectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The child of the class with this caption, or nullptr.
inline HWND childByCaption(HWND parent, const char* className, const std::string& caption) {
    for (HWND child : childrenOf(parent)) {
        if (lstrcmpiA(classOf(child).c_str(), className) == 0 && textOf(child) == caption) return child;
    }
    return nullptr;
}

// The n-th child of the class, in the dialog's tab order.
inline HWND childOfClass(HWND parent, const char* className, int n = 0) {
    for (HWND child : childrenOf(parent)) {
        if (lstrcmpiA(classOf(child).c_str(), className) == 0 && n-- == 0) return child;
    }
    return nullptr;
}

inline HWND iconChild(HWND parent) {
    for (HWND child : childrenOf(parent)) {
        if (lstrcmpiA(classOf(child).c_str(), "Static") == 0 && IsWindowVisible(child) &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return child;
        }
    }
    return nullptr;
}

// A child's rectangle in its parent's client coordinates.
inline RECT rectInParent(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

template <class Find>
HWND waitFor(Find find, int timeoutMs = 10000) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    do {
        if (HWND found = find()) return found;
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    do {
        if (done()) return true;
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return false;
}

struct MessageBoxSeen {
    bool found = false;
    std::string text;
    HICON icon = nullptr;  // the icon shown, or nullptr
    HWND owner = nullptr;
};

class DialogDriver {
public:
    explicit DialogDriver(DWORD uiThread) : uiThread_(uiThread) {}

    // The program's dialog (not a message box) on the UI thread.
    HWND waitForDialog(int timeoutMs = 10000) const {
        return waitFor([&] { return findTitled([](HWND owner) { return !owner || classOf(owner) != "#32770"; }); },
                       timeoutMs);
    }

    // A message box shown over `dialog`.
    HWND waitForMessageBox(HWND dialog, int timeoutMs = 10000) const {
        return waitFor([&] { return findTitled([dialog](HWND owner) { return owner == dialog; }); }, timeoutMs);
    }

    // Reads the box's text and icon, then presses its OK button.
    // Reads the message box over `dialog` and answers it with the button `answer`.
    MessageBoxSeen readAndClose(HWND dialog, const char* answer = "OK") const {
        MessageBoxSeen seen;
        HWND box = waitForMessageBox(dialog);
        if (!box) return seen;
        seen.found = true;
        seen.owner = GetWindow(box, GW_OWNER);
        for (HWND child : childrenOf(box)) {
            if (lstrcmpiA(classOf(child).c_str(), "Static") != 0) continue;
            if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                if (IsWindowVisible(child)) {
                    seen.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
                }
            } else if (seen.text.empty()) {
                seen.text = textOf(child);
            }
        }
        click(childByCaption(box, "Button", answer));
        waitGone(box);
        return seen;
    }

    static void type(HWND edit, const std::string& text) {
        for (char c : text) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(edit, WM_CHAR, static_cast<unsigned char>(c), 1, SMTO_ABORTIFHUNG, 2000, &ignored);
        }
    }

    // Posted, not sent: the click may open a modal box that only this thread closes.
    static void click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

    static bool waitGone(HWND window, int timeoutMs = 10000) {
        return waitUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
    }

    // Has every message posted before now been handled, with the dialog still
    // up? A posted marker character shows in the edit box once the dialog's
    // loop got there; it never shows if the dialog ended first. The marker is
    // removed again.
    static bool settle(HWND edit) {
        const std::string before = textOf(edit);
        PostMessageA(edit, WM_CHAR, '#', 1);
        waitUntil([&] { return !IsWindow(edit) || textOf(edit) == before + "#"; });
        const bool handled = IsWindow(edit) && textOf(edit) == before + "#";
        if (handled) SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(before.c_str()),
                                         SMTO_ABORTIFHUNG, 2000, nullptr);
        return handled;
    }

    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(uiThread_, &info);
        return info.hwndFocus;
    }

    DWORD uiThread() const { return uiThread_; }

private:
    template <class OwnerTest>
    HWND findTitled(OwnerTest ownerTest) const {
        for (HWND window : topWindowsOf(uiThread_)) {
            if (IsWindowVisible(window) && classOf(window) == "#32770" && textOf(window) == kTitle &&
                ownerTest(GetWindow(window, GW_OWNER))) {
                return window;
            }
        }
        return nullptr;
    }

    DWORD uiThread_;
};

// A hidden window to own the dialogs under test. A window belongs to the
// thread that made it, so it is made by the thread that shows the dialogs
// (withDriver makes sure before its driver starts): made first by a driver,
// it would leave with the driver, and the dialog it owns would be looked for
// on the wrong thread.
inline HWND testOwner() {
    static HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
    return window;
}

// Runs `show` (which shows a modal dialog) on this thread while `drive` works
// it from a second thread. `drive` must leave the dialog closed.
template <class Show, class Drive>
void withDriver(Show show, Drive drive) {
    testOwner();
    const DWORD uiThread = GetCurrentThreadId();
    DialogDriver driver(uiThread);
    std::thread worker([&] {
        drive(driver);
        // A driver that gave up early must not leave the test waiting in a
        // modal loop for ever: what it left open is closed, and the test fails.
        auto closeAll = [uiThread](bool close) {
            bool open = false;
            for (HWND window : topWindowsOf(uiThread)) {
                if (!IsWindowVisible(window)) continue;
                open = true;
                if (close) PostMessageA(window, WM_CLOSE, 0, 0);
            }
            return !open;
        };
        if (!waitUntil([&] { return closeAll(false); }, 5000)) {
            ADD_FAILURE() << "the driver left a window open";
            waitUntil([&] { return closeAll(true); });
        }
    });
    show();
    worker.join();
}

// Layout checks at Wine's default resolution.
inline bool screenIs96Dpi() {
    HDC screen = GetDC(nullptr);
    const bool is96 = GetDeviceCaps(screen, LOGPIXELSX) == 96 && GetDeviceCaps(screen, LOGPIXELSY) == 96;
    ReleaseDC(nullptr, screen);
    return is96;
}

struct ExpectedControl {
    const char* what;
    std::function<HWND(HWND)> find;
    RECT rect;
    bool sizeFixed;  // labels size themselves to their text: only their corner counts
};

struct WindowFacts {
    std::string className;
    std::string title;
    LONG style = 0;
    LONG exStyle = 0;
    HWND owner = nullptr;
    RECT client{};
    POINT centreOffset{};  // window centre minus screen centre
    std::vector<std::string> layoutProblems;
    std::vector<std::string> fontProblems;
    std::vector<std::string> hitProblems;  // a control hidden under another one
    bool padlockShown = false;
};

inline WindowFacts inspect(HWND dialog, const std::vector<ExpectedControl>& expected) {
    WindowFacts facts;
    facts.className = classOf(dialog);
    facts.title = textOf(dialog);
    facts.style = GetWindowLongA(dialog, GWL_STYLE);
    facts.exStyle = GetWindowLongA(dialog, GWL_EXSTYLE);
    facts.owner = GetWindow(dialog, GW_OWNER);
    GetClientRect(dialog, &facts.client);
    RECT window{};
    GetWindowRect(dialog, &window);
    facts.centreOffset = {(window.left + window.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2,
                          (window.top + window.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2};
    if (HWND picture = iconChild(dialog)) facts.padlockShown = SendMessageA(picture, STM_GETICON, 0, 0) != 0;
    for (const ExpectedControl& e : expected) {
        HWND control = e.find(dialog);
        if (!control) {
            facts.layoutProblems.push_back(std::string(e.what) + ": missing");
            continue;
        }
        const RECT r = rectInParent(control);
        const bool same = r.left == e.rect.left && r.top == e.rect.top &&
                          (!e.sizeFixed || (r.right == e.rect.right && r.bottom == e.rect.bottom));
        if (!same) {
            facts.layoutProblems.push_back(std::string(e.what) + ": at " + std::to_string(r.left) + "," +
                                           std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
                                           std::to_string(r.bottom));
        }
        LOGFONTA font{};
        HFONT handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
        const bool picture = control == iconChild(dialog);  // shows no text
        const bool classic = handle && GetObjectA(handle, sizeof font, &font) &&
                             lstrcmpiA(font.lfFaceName, "MS Sans Serif") == 0 && font.lfHeight == -11;
        if (!picture && !classic) {
            facts.fontProblems.push_back(std::string(e.what) + ": " + font.lfFaceName + " " +
                                         std::to_string(font.lfHeight));
        }
        // Whatever a user points at must be the control itself, not a frame
        // or tab control lying over it.
        POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        HWND hit = ChildWindowFromPointEx(dialog, middle, CWP_SKIPINVISIBLE);
        const std::string kind = classOf(control);
        const bool container = lstrcmpiA(kind.c_str(), WC_TABCONTROLA) == 0 ||
                               (lstrcmpiA(kind.c_str(), "Button") == 0 &&
                                (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX);
        if (!container && hit != control) facts.hitProblems.push_back(e.what);
    }
    return facts;
}

inline std::function<HWND(HWND)> byCaption(const char* className, const char* caption) {
    return [=](HWND dialog) { return childByCaption(dialog, className, caption); };
}
inline std::function<HWND(HWND)> byClass(const char* className, int n = 0) {
    return [=](HWND dialog) { return childOfClass(dialog, className, n); };
}
inline std::function<HWND(HWND)> byTextStart(const char* className, const char* start) {
    return [=](HWND dialog) {
        for (HWND child : childrenOf(dialog)) {
            if (lstrcmpiA(classOf(child).c_str(), className) == 0 && textOf(child).rfind(start, 0) == 0) return child;
        }
        return HWND{};
    };
}
inline std::function<HWND(HWND)> padlock() {
    return [](HWND dialog) { return iconChild(dialog); };
}

}  // namespace fernshade::testing
