/*
 * Stand-alone Win32 helpers with no shared state: a wait that keeps dispatching messages, folder
 * and file paths, DLL search setup, message boxes, debug text and environment values.
 */
#include "ui/win32/win32_support.h"

#include <cstdio>
#include <vector>

namespace fernshade::win32 {

void pumpingWait(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    bool quitSeen = false;
    int quitCode = 0;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        // Sleeps until input arrives or the deadline passes; MWMO_INPUTAVAILABLE also wakes it for
        // messages already queued but not yet removed.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG msg;
        // Everything but WM_TIMER: no timer event runs during the wait.
        while (PeekMessageA(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               PeekMessageA(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE)) {
            // WM_QUIT is held back so that the wait lasts its full time, then posted again at the
            // end for the outer loop.
            if (msg.message == WM_QUIT) {
                quitSeen = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (quitSeen) PostQuitMessage(quitCode);
}

fs::path programFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return fs::path(L".");
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            const auto slash = path.find_last_of(L"\\/");
            return fs::path(slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash));
        }
        // A full buffer means the name was cut short, so the buffer is doubled (260, then 520,
        // ...) and the name read again.
        buffer.resize(buffer.size() * 2);
    }
}

fs::path systemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A length of MAX_PATH or more is the size the folder would need, so an empty path is returned
    // instead.
    if (length == 0 || length >= MAX_PATH) return {};
    return fs::path(std::wstring(folder, length)) / fs::path(name);
}

void loadLibrariesFromSystemFolderOnly() {
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    // Looked up, not imported: Windows 7 without its update KB2533623 lacks it.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault) setDefault(kSearchSystem32);
    // Where it is missing, at least the current folder leaves the search.
    SetDllDirectoryW(L"");
}

int showMessage(HWND owner, const std::string& text, UINT flags) {
    return MessageBoxA(owner, text.c_str(), kMessageTitle, flags | MB_SETFOREGROUND);
}

void debugLog(const std::string& text) noexcept {
    try {
        OutputDebugStringA(("fernshade: " + text + "\n").c_str());
    } catch (...) {
        // Building the text can throw bad_alloc; this fixed line keeps the function noexcept.
        OutputDebugStringA("fernshade: a failure too large to describe\n");
    }
}

std::string messageFailure(const char* what, UINT message, const char* reason) {
    char number[16];
    // 16 characters hold "0x", eight hex digits and the NUL: ("Send", 0x111, "timeout") gives
    // "Send 0x111: timeout".
    std::snprintf(number, sizeof number, "0x%x", message);
    return std::string(what) + " " + number + ": " + reason;
}

void endProgramNow(UINT exitCode) { ExitProcess(exitCode); }

std::string environmentValue(const char* name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return {};
    std::string value(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name, value.data(), size);
    // The first call counts the NUL and the second does not: "abc" gives size 4 and length 3; a
    // value that grew between the calls gives a length of at least size, and an empty result.
    value.resize(length < size ? length : 0);
    return value;
}

}  // namespace fernshade::win32
