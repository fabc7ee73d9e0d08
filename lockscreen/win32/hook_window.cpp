#include "lockscreen/win32/hook_window.h"

namespace fernshade::win32 {

namespace {

// 255 twips at the usual 15 twips a pixel.
constexpr int kHookWindowSize = 17;

}  // namespace

bool HookWindow::create(HWND parent) {
    static constexpr char kHookClass[] = "Fernshade.pctHook";
    registerClass(kHookClass, nullptr, nullptr);
    return Window::create(kHookClass, "", WS_CHILD, 0, 0, 0, kHookWindowSize, kHookWindowSize, parent, nullptr);
}

LRESULT HookWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        hookCursorDone = true;
        return 0;
    case WM_MOUSEMOVE:
        // The library may hand over one cursor of its own; it becomes ours to destroy.
        if (!hookCursorDone) {
            if (HCURSOR cursor = hooks_.getLastCursor()) {
                hookCursorDone = true;
                DestroyCursor(cursor);
            }
        }
        return 0;
    default: return defaultProcedure(message, wParam, lParam);
    }
}

}  // namespace fernshade::win32
