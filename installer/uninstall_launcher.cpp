// uninstall.exe: runs the uninstaller proper, dll\uninstaller.exe, and waits for it,
// so that "uninstall.exe /S" returns the uninstaller's exit code once the removal is
// done. An NSIS uninstaller started in its own folder runs a copy of itself from the
// temporary folder and returns at once; started as such a copy, with "_?=" and the
// program folder last, it works in place and can be waited for. This launcher is no
// NSIS program because NSIS keeps its own file open, and the uninstaller must move
// the waiting launcher out of the program folder (a running program can be moved,
// not deleted): into the launcher's folder in the temporary folder, where it stays.
#include <windows.h>

#include <string>

namespace {

constexpr int kFailed = 1;

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The command line after the program's own name, as it was given.
std::wstring ownArguments() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

int run() {
    const std::wstring self = ownPath();
    const std::size_t slash = self.find_last_of(L'\\');
    if (slash == std::wstring::npos) return kFailed;
    const std::wstring programFolder = self.substr(0, slash);

    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
    if (tempLength == 0 || tempLength > MAX_PATH) return kFailed;
    const std::wstring work = std::wstring(temp) + L"fernshade-uninstall-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(work.c_str(), nullptr);
    const std::wstring copy = work + L"\\uninstaller.exe";
    if (!CopyFileW((programFolder + L"\\dll\\uninstaller.exe").c_str(), copy.c_str(), FALSE)) {
        RemoveDirectoryW(work.c_str());
        if (ownArguments().find(L"/S") == std::wstring::npos) {
            MessageBoxW(nullptr, (L"The uninstaller " + programFolder + L"\\dll\\uninstaller.exe is missing. "
                                  L"Install Bluetooth PC Fernshade! again over itself, then remove it.").c_str(),
                        L"Bluetooth PC Fernshade! Uninstall", MB_OK | MB_ICONSTOP);
        }
        return kFailed;
    }

    std::wstring command = L"\"" + copy + L"\" " + ownArguments() + L" _?=" + programFolder;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, work.c_str(), &startup,
                        &process)) {
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(work.c_str());
        return kFailed;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = kFailed;
    if (!GetExitCodeProcess(process.hProcess, &code)) code = kFailed;
    CloseHandle(process.hProcess);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(work.c_str());  // stays while it holds this launcher
    return static_cast<int>(code);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return run(); }
