/*
 * Collects this thread's visible top-level windows other than `main`, in the order
 * EnumThreadWindows gives them. The first that is not a pop-up menu counts as open. Closing ends
 * the menu, cancels standard dialogs, and posts WM_CLOSE to captioned windows.
 */
#include "lockscreen/win32/program_windows.h"

#include <cstring>
#include <vector>

namespace fernshade::win32 {

namespace {

struct Search {
    HWND main;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    // Returning TRUE keeps the enumeration going, so every window of the thread is seen.
    if (window != search.main && IsWindowVisible(window)) search.found.push_back(window);
    return TRUE;
}

std::vector<HWND> visibleThreadWindows(HWND main) {
    Search search{main, {}};
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool hasClass(HWND window, const char* name) {
    char buffer[64] = {};
    // Longer class names are cut to 63 characters.
    GetClassNameA(window, buffer, sizeof buffer);
    return std::strcmp(buffer, name) == 0;
}

}  // namespace

HWND openProgramWindow(HWND main) {
    for (HWND window : visibleThreadWindows(main)) {
        // A pop-up menu's own window is no dialog: its command comes after it closes.
        if (!hasClass(window, "#32768")) return window;
    }
    return nullptr;
}

void closeProgramWindows(HWND main) {
    EndMenu();
    for (HWND window : visibleThreadWindows(main)) {
        if (hasClass(window, "#32770")) {
            // Message boxes and the program's dialogs are standard dialogs.
            EndDialog(window, IDCANCEL);
        } else if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION) {
            // Posted rather than sent, so the window closes only after the caller's handler
            // returns.
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
    }
}

}  // namespace fernshade::win32
