// A stand-in for frmMain: a hidden top-level popup that hands every message to
// a CoverWindow first, as the program's main window does.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "lockscreen/win32/cover_window.h"

namespace fernshade::win32::testing {

inline std::string windowsPath(std::string path) {
    if (!path.empty() && path.front() == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

inline std::string resourcesFolder() { return windowsPath(FERNSHADE_TEST_RESOURCES); }

inline void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps until `done` or the time is up; true when done.
template <class Condition>
bool pumpUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        pumpMessages();
        Sleep(10);
    }
    return true;
}

// Pumps until the picture the cover is reading has come (or failed).
inline bool waitForPicture(const CoverWindow& cover) {
    return pumpUntil([&] { return !cover.pictureLoading(); }, std::chrono::seconds(20));
}

class CoverFrame {
public:
    static constexpr char kClassName[] = "Fernshade.frmMain.test";

    explicit CoverFrame(CoverWindow& cover) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        if (!GetClassInfoExA(GetModuleHandleA(nullptr), kClassName, &wc)) {
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &CoverFrame::procedure;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOWFRAME);
            wc.lpszClassName = kClassName;
            RegisterClassExA(&wc);
        }
        hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Bluetooth PC Fernshade!", WS_POPUP | WS_CLIPCHILDREN, 0,
                               0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), &cover);
        cover.attach(hwnd);
        cover.placePasswordPrompt();
    }
    ~CoverFrame() {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
        pumpMessages();
    }
    CoverFrame(const CoverFrame&) = delete;
    CoverFrame& operator=(const CoverFrame&) = delete;

    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        }
        auto* cover = reinterpret_cast<CoverWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (cover && cover->handleMessage(message, wParam, lParam, result)) return result;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

// Windows' cursor display count, read without changing it.
inline int cursorCount() {
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

}  // namespace fernshade::win32::testing
