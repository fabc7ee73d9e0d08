// Base for the program's own windows: `this` is stored at WM_NCCREATE and every
// message goes to onMessage. Nothing thrown inside escapes the window procedure.
#pragma once

#include <windows.h>

namespace fernshade::win32 {

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const { return hwnd_; }

protected:
    // Registers `className` once per process with this class's procedure.
    static void registerClass(const char* className, HBRUSH background, HICON icon);
    bool create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width,
                int height, HWND parent, HMENU menu);
    virtual LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT defaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    HWND hwnd_ = nullptr;
};

}  // namespace fernshade::win32
