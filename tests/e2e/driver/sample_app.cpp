// e2e_sample_app: a small tray program with the same shape as the real one (hidden main
// window, tray icon, pop-up menu, message box, a window with an edit box), so the harness
// and the driver can be checked on their own.
//
// Every command it receives is appended to the file named by E2E_SAMPLE_LOG, one line each.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs a hidden pop-up window that owns a tray icon and shows a fixed pop-up menu on right-click.
// TrackPopupMenu returns the chosen command straight to mainProc, which logs it and acts on it.
// The editor is a single window whose handle lives in editorWindow; the message loop reads that
// handle to give it dialog keys. Exit removes the icon and destroys the main window, which quits
// the loop, and only then is the menu destroyed.
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr const char* kTitle = "E2E Sample";

// Values start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is chosen,
// and 0 falls to the default case; disabled and checked have no case, so choosing them only closes
// the menu.
enum class Command : UINT_PTR { exit = 1, hello, disabled, checked, editor };

// Kept at file scope so the exit command can pass the same window and id to NIM_DELETE that
// NIM_ADD used.
NOTIFYICONDATAA trayData{};
HMENU trayMenu = nullptr;
HWND editorWindow = nullptr;

// Opens and closes the log for each line so every line is on disk before the next step runs;
// nothing is logged when the variable is unset.
void note(const char* line)
{
    const char* path = std::getenv("E2E_SAMPLE_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\r\n", line);
        std::fclose(f);
    }
}

void openEditor(HINSTANCE instance)
{
    // At most one editor exists; a second Editor command while it is open does nothing.
    if (editorWindow) return;
    editorWindow = CreateWindowExA(0, "E2eSample.Editor", "E2E Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200,
                                   320, 160, nullptr, nullptr, instance, nullptr);
    // Child id 100 is the id editorProc reads the typed text back from.
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280,
                                24, editorWindow, reinterpret_cast<HMENU>(100), instance, nullptr);
    // The Done button reports IDOK, the one command editorProc acts on.
    CreateWindowExA(0, "Button", "&Done", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 80, 26, editorWindow,
                    reinterpret_cast<HMENU>(IDOK), instance, nullptr);
    SetForegroundWindow(editorWindow);
    SetFocus(edit);
}

LRESULT CALLBACK editorProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        char text[256] = {};
        // Text beyond 255 characters is cut off before logging.
        GetDlgItemTextA(w, 100, text, sizeof text);
        note(("done " + std::string(text)).c_str());
        DestroyWindow(w);
        return 0;
    }
    // Clearing the handle lets openEditor create a new editor and stops the loop from routing
    // messages to a destroyed window.
    if (msg == WM_DESTROY) editorWindow = nullptr;
    return DefWindowProcA(w, msg, wParam, lParam);
}

LRESULT CALLBACK mainProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // wParam 1 is the uID given to the icon, and with the version 1 structure lParam carries the
    // mouse message itself.
    if (msg == kTrayMessage && wParam == 1) {
        if (lParam == WM_LBUTTONDBLCLK) note("double-click");
        if (lParam == WM_RBUTTONUP) {
            POINT p{};
            GetCursorPos(&p);
            // Bringing the window forward before the menu and posting WM_NULL after it is the
            // usual pairing that makes a tray menu close when the user clicks elsewhere.
            SetForegroundWindow(w);
            auto chosen = static_cast<Command>(
                TrackPopupMenu(trayMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, w, nullptr));
            PostMessageA(w, WM_NULL, 0, 0);
            switch (chosen) {
            case Command::exit:
                note("exit");
                Shell_NotifyIconA(NIM_DELETE, &trayData);
                DestroyWindow(w);
                break;
            case Command::hello:
                note("hello");
                // MessageBoxA runs its own loop and blocks here, so "hello answered" is logged
                // only after the box is dismissed.
                MessageBoxA(nullptr, "Hello from the sample!", kTitle, MB_OK);
                note("hello answered");
                break;
            case Command::editor:
                openEditor(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)));
                break;
            default: break;
            }
        }
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA main{};
    main.lpfnWndProc = mainProc;
    main.hInstance = instance;
    main.lpszClassName = "E2eSample.frmMain";
    RegisterClassA(&main);
    WNDCLASSA editor{};
    editor.lpfnWndProc = editorProc;
    editor.hInstance = instance;
    editor.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    editor.lpszClassName = "E2eSample.Editor";
    RegisterClassA(&editor);

    HWND window = CreateWindowExA(0, main.lpszClassName, kTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance,
                                  nullptr);
    trayMenu = CreatePopupMenu();
    AppendMenuA(trayMenu, MF_STRING, static_cast<UINT_PTR>(Command::exit), "&Exit");
    AppendMenuA(trayMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(trayMenu, MF_STRING, static_cast<UINT_PTR>(Command::hello), "&Hello...");
    AppendMenuA(trayMenu, MF_STRING | MF_GRAYED, static_cast<UINT_PTR>(Command::disabled), "&Disabled");
    AppendMenuA(trayMenu, MF_STRING | MF_CHECKED, static_cast<UINT_PTR>(Command::checked), "&Checked");
    AppendMenuA(trayMenu, MF_STRING, static_cast<UINT_PTR>(Command::editor), "&Editor");

    trayData.cbSize = NOTIFYICONDATAA_V1_SIZE;
    trayData.hWnd = window;
    trayData.uID = 1;
    trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayData.uCallbackMessage = kTrayMessage;
    trayData.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    lstrcpynA(trayData.szTip, kTitle, sizeof trayData.szTip);
    // Like the real program, the icon comes a moment after the start: here when the test
    // says so, by creating the file E2E_SAMPLE_ICON_AFTER names (a minute at most).
    if (const char* gate = std::getenv("E2E_SAMPLE_ICON_AFTER")) {
        // Polls every 20 ms; waited counts only the sleeps, so after 3000 tries (60000 ms) the
        // icon is added even if the file never appears.
        for (int waited = 0; waited < 60000 && GetFileAttributesA(gate) == INVALID_FILE_ATTRIBUTES; waited += 20)
            Sleep(20);
    }
    Shell_NotifyIconA(NIM_ADD, &trayData);
    note("started");

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Gives the editor Tab and Enter handling; the check is skipped when no editor is open.
        if (editorWindow && IsDialogMessageA(editorWindow, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyMenu(trayMenu);
    return 0;
}
