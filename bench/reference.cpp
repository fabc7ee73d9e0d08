// bench_reference.exe: the cheapest program that could wait the way Fernshade
// waits, for the benchmark to measure beside it. A hidden window, a tray icon
// and a one-second timer; told to lock (a posted message), a topmost window
// over the whole screen that the timer, then every 100 ms, puts back on top.
//
//   bench_reference.exe [--load a.dll,b.dll,...]
//
// --load names the system libraries the measured program imports, so that
// both carry the same libraries in memory.
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <cstring>
#include <string>

namespace {

constexpr char kWindowClass[] = "FernshadeBench.Reference";
constexpr char kCoverClass[] = "FernshadeBench.Cover";
constexpr UINT kTrayMessage = WM_APP + 1;
// Posted by the benchmark's probe: lock and unlock.
constexpr UINT kLockMessage = WM_APP + 2;
constexpr UINT kUnlockMessage = WM_APP + 3;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kIdleTick = 1000;
constexpr UINT kLockedTick = 100;

HWND cover = nullptr;
NOTIFYICONDATAA tray{};

void putCoverOnTop()
{
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    SetWindowPos(cover, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW);
    if (GetForegroundWindow() != cover) SetForegroundWindow(cover);
}

LRESULT CALLBACK mainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTickTimer && IsWindowVisible(cover)) putCoverOnTop();
        return 0;
    case kLockMessage:
        putCoverOnTop();
        SetTimer(window, kTickTimer, kLockedTick, nullptr);
        return 0;
    case kUnlockMessage:
        ShowWindow(cover, SW_HIDE);
        SetTimer(window, kTickTimer, kIdleTick, nullptr);
        return 0;
    case WM_DESTROY:
        Shell_NotifyIconA(NIM_DELETE, &tray);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void loadLibraries(const char* list)
{
    std::string names(list);
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t end = names.find(',', start);
        const std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!name.empty()) LoadLibraryA(name.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    for (int i = 1; i + 1 < __argc; ++i) {
        if (std::strcmp(__argv[i], "--load") == 0) loadLibraries(__argv[i + 1]);
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSA mainClass{};
    mainClass.lpfnWndProc = mainProcedure;
    mainClass.hInstance = instance;
    mainClass.lpszClassName = kWindowClass;
    RegisterClassA(&mainClass);
    WNDCLASSA coverClass{};
    coverClass.lpfnWndProc = DefWindowProcA;
    coverClass.hInstance = instance;
    coverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = kCoverClass;
    RegisterClassA(&coverClass);

    const HWND main = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "Bench reference", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, instance, nullptr);
    cover = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kCoverClass, "Bench reference cover", WS_POPUP, 0, 0,
                            0, 0, nullptr, nullptr, instance, nullptr);
    if (!main || !cover) return 1;

    tray.cbSize = sizeof tray;
    tray.hWnd = main;
    tray.uID = 1;
    tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray.uCallbackMessage = kTrayMessage;
    tray.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    std::strcpy(tray.szTip, "Bench reference");
    Shell_NotifyIconA(NIM_ADD, &tray);

    SetTimer(main, kTickTimer, kIdleTick, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
