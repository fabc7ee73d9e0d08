/*
 * Implements the window base: registerClass installs the shared static procedure, create passes
 * `this` through CreateWindowExA, and procedure finds the object again in GWLP_USERDATA and sends
 * each message to the virtual onMessage. The pointer is cleared at WM_NCDESTROY and in the
 * destructor, and any message after that gets default handling.
 */
#include "ui/win32/window.h"

#include <exception>

#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

Window::~Window() {
    if (hwnd_) {
        // Cleared before DestroyWindow so that messages sent during destruction go to
        // DefWindowProcA rather than to an object already partly destroyed.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void Window::registerClass(const char* className, HBRUSH background, HICON icon) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    // An existing class is kept as first registered: a later call's background and icon are
    // ignored.
    if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &wc)) return;
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
}

bool Window::create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width,
                    int height, HWND parent, HMENU menu) {
    return CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu,
                           GetModuleHandleA(nullptr), this) != nullptr;
}

LRESULT Window::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return defaultProcedure(message, wParam, lParam);
}

LRESULT Window::defaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Window* self = nullptr;
    if (message == WM_NCCREATE) {
        // lpCreateParams is the `this` passed by create; messages before WM_NCCREATE find no
        // pointer and take the default path below.
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    try {
        const LRESULT result = self->onMessage(message, wParam, lParam);
        // Cleared only after onMessage, so a derived handler still sees hwnd_ during WM_NCDESTROY.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            self->hwnd_ = nullptr;
        }
        return result;
    } catch (const std::exception& error) {
        debugLog(messageFailure("message", message, error.what()));
    } catch (...) {
        debugLog(messageFailure("message", message, "unknown error"));
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace fernshade::win32
