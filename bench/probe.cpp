// bench_probe.exe: the benchmark's stopwatch inside Wine. Each command starts
// its clock at the moment it acts and polls every 10 ms for what a user would
// see, so the times it prints hold no Wine start-up of its own.
//
//   bench_probe.exe ready                 waits for the shell's tray to exist
//   bench_probe.exe start EXE [ARGS...]   starts EXE; prints its pid and the ms to a new tray icon
//   bench_probe.exe swap TARGET NEW CLASS visible|gone
//                                         renames NEW over TARGET, prints the ms until a window
//                                         of CLASS is visible (or none is)
//   bench_probe.exe post CLASS MESSAGE    posts MESSAGE to the window of CLASS
//
// Exit status: 0 done, 1 timed out or failed, 2 usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kPollMs = 10;
constexpr double kTimeoutSeconds = 120;

class Stopwatch {
public:
    Stopwatch()
    {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double seconds() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
};

template <class Probe>
bool pollUntil(const Stopwatch& clock, Probe probe)
{
    while (!probe()) {
        if (clock.seconds() > kTimeoutSeconds) return false;
        Sleep(kPollMs);
    }
    return true;
}

std::string className(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

BOOL CALLBACK countTrayIcon(HWND window, LPARAM count)
{
    if (className(window) == "__winex11_tray_icon" && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Wine shows the notification icons as windows of their own: children of its
// stand-alone tray window, or top-level when docked into the X server's tray.
BOOL CALLBACK countTopLevelTrayIcons(HWND window, LPARAM count)
{
    if (className(window) == "__winex11_standalone_tray")
        EnumChildWindows(window, countTrayIcon, count);
    else
        countTrayIcon(window, count);
    return TRUE;
}

int trayIcons()
{
    int count = 0;
    EnumWindows(countTopLevelTrayIcons, reinterpret_cast<LPARAM>(&count));
    return count;
}

struct VisibleSearch {
    const char* cls;
    bool found;
};

BOOL CALLBACK findVisible(HWND window, LPARAM search)
{
    auto& s = *reinterpret_cast<VisibleSearch*>(search);
    if (IsWindowVisible(window) && className(window) == s.cls) {
        s.found = true;
        return FALSE;
    }
    return TRUE;
}

bool visibleWindowOf(const char* cls)
{
    VisibleSearch search{cls, false};
    EnumWindows(findVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string quoted(const char* argument)
{
    return std::string("\"") + argument + "\"";
}

int ready()
{
    Stopwatch clock;
    GetDesktopWindow();
    if (!pollUntil(clock, [] { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; })) return 1;
    std::printf("ready_ms %.0f\n", clock.seconds() * 1000);
    return 0;
}

int start(int argc, char** argv)
{
    std::string commandLine = quoted(argv[0]);
    for (int i = 1; i < argc; ++i) commandLine += " " + quoted(argv[i]);
    std::string folder = argv[0];
    const auto slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);

    const int before = trayIcons();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    Stopwatch clock;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        std::printf("error cannot start %s (%lu)\n", argv[0], GetLastError());
        return 1;
    }
    std::printf("pid %lu\n", process.dwProcessId);
    std::fflush(stdout);
    const bool shown = pollUntil(clock, [&] {
        return trayIcons() > before || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    });
    const double seconds = clock.seconds();
    const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!shown || ended) {
        std::printf("error %s\n", ended ? "the program ended" : "no tray icon");
        return 1;
    }
    std::printf("tray_ms %.0f\n", seconds * 1000);
    return 0;
}

int swap(const char* target, const char* replacement, const char* cls, bool wantVisible)
{
    // The program may be reading the file at that moment: try again a while.
    for (int attempt = 0; !MoveFileExA(replacement, target, MOVEFILE_REPLACE_EXISTING); ++attempt) {
        if (attempt == 100) {
            std::printf("error cannot rename %s (%lu)\n", replacement, GetLastError());
            return 1;
        }
        Sleep(kPollMs);
    }
    Stopwatch clock;
    if (!pollUntil(clock, [&] { return visibleWindowOf(cls) == wantVisible; })) {
        std::printf("error timed out\n");
        return 1;
    }
    std::printf("ms %.0f\n", clock.seconds() * 1000);
    return 0;
}

int post(const char* cls, const char* message)
{
    const HWND window = FindWindowA(cls, nullptr);
    if (!window || !PostMessageA(window, static_cast<UINT>(std::strtoul(message, nullptr, 0)), 0, 0)) {
        std::printf("error no window of class %s\n", cls);
        return 1;
    }
    std::printf("posted\n");
    return 0;
}

int usage()
{
    std::fputs("usage: bench_probe ready | start EXE [ARGS...] | swap TARGET NEW CLASS visible|gone"
               " | post CLASS MESSAGE\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "ready" && argc == 2) return ready();
    if (command == "start" && argc >= 3) return start(argc - 2, argv + 2);
    if (command == "swap" && argc == 6) {
        const std::string want = argv[5];
        if (want != "visible" && want != "gone") return usage();
        return swap(argv[2], argv[3], argv[4], want == "visible");
    }
    if (command == "post" && argc == 4) return post(argv[2], argv[3]);
    return usage();
}
