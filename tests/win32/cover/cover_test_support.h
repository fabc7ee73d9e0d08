// Helpers for the cover's tests: message pumps, and the cover's own window
// made as the program makes it at start-up.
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

// The cover's window, created and its prompt placed as frmMain does at start-up.
class CoverFrame {
public:
    explicit CoverFrame(CoverWindow& cover) {
        cover.create();
        cover.placePasswordPrompt();
        hwnd = cover.hwnd();
    }
    ~CoverFrame() { pumpMessages(); }
    CoverFrame(const CoverFrame&) = delete;
    CoverFrame& operator=(const CoverFrame&) = delete;

    HWND hwnd = nullptr;
};

// Windows' cursor display count, read without changing it.
inline int cursorCount() {
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

}  // namespace fernshade::win32::testing
