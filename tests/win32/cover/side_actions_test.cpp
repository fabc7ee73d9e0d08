// The command lines through the real shell, and the monitor requests as the
// cover's window receives them.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lockscreen/win32/side_actions.h"
#include "tests/win32/cover/cover_test_support.h"

namespace fernshade::win32 {
namespace {

using testing::pumpUntil;

std::string tempFolder() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return folder;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Stands in for Windows' sound and shell, and records what was asked of them
// (the shell is asked from a thread of its own).
struct RecordingShell {
    std::intptr_t openResult = 42;

    SideActionsShell shell() {
        SideActionsShell shell;
        shell.playSound = [this](const std::string& path) { add("sound " + path); };
        shell.open = [this](const std::string& file, const std::string& params, const std::string& folder) {
            add("open [" + file + "] [" + params + "] from [" + folder + "]");
            return openResult;
        };
        return shell;
    }
    std::vector<std::string> requests() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Pumps until `count` requests have come.
    bool waitFor(std::size_t count) {
        return pumpUntil([&] { return requests().size() >= count; });
    }

private:
    void add(const std::string& request) {
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

TEST(SideActionsCommandLine, EmptyRunsNothingAndTheRestIsOpenedAsStored) {
    RecordingShell recorder;
    EXPECT_FALSE(ExecuteFile("", "", recorder.shell()).has_value());
    EXPECT_FALSE(ExecuteFile("", "/c echo never", recorder.shell()).has_value());
    Settings settings;
    SideActions actions(settings, recorder.shell());
    actions.executeFile("");
    EXPECT_EQ(recorder.requests(), std::vector<std::string>{});

    // Spaces, quotes and all: one file name, no parameters, from the root of C:.
    actions.executeFile("C:\\tools\\lock now.cmd --quiet");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(ExecuteFile("\"unlock.cmd\" x", "y", recorder.shell()), std::optional<std::intptr_t>(42));
    EXPECT_EQ(recorder.requests(), (std::vector<std::string>{"open [C:\\tools\\lock now.cmd --quiet] [] from [C:\\]",
                                                             "open [\"unlock.cmd\" x] [y] from [C:\\]"}));
}

// A shell that does not answer (a network path) holds up nothing but itself.
TEST(SideActionsCommandLine, AShellThatHangsDoesNotHoldTheCallerUp) {
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RecordingShell recorder;
    SideActionsShell hanging = recorder.shell();
    hanging.open = [&, record = hanging.open](const std::string& file, const std::string& params,
                                              const std::string& folder) {
        WaitForSingleObject(release, 30000);
        return record(file, params, folder);
    };
    Settings settings;
    SideActions actions(settings, hanging);
    actions.executeFile("C:\\tools\\lock.cmd");
    actions.executeFile("C:\\tools\\unlock.cmd");
    EXPECT_EQ(recorder.requests(), std::vector<std::string>{});  // both still waiting, the caller is not
    SetEvent(release);
    EXPECT_TRUE(recorder.waitFor(2));
    CloseHandle(release);
}

TEST(SideActionsCommandLine, ABatchFileIsOpenedByTheShellAndRuns) {
    const std::string folder = tempFolder();
    const std::string script = folder + "fernshade-lock-action.cmd";
    const std::string marker = folder + "fernshade-lock-action.txt";
    DeleteFileA(marker.c_str());
    std::ofstream(script) << "@echo locked> \"" << marker << "\"\r\n";

    Settings settings;
    settings.ActionLock = script;
    SideActions actions(settings);
    actions.executeFile(settings.ActionLock);
    EXPECT_TRUE(pumpUntil([&] { return fileExists(marker); }, std::chrono::seconds(20))) << script;

    // Straight through ExecuteFile: the shell's answer for a started program.
    DeleteFileA(marker.c_str());
    const auto result = ExecuteFile(script, "");
    ASSERT_TRUE(result.has_value());
    EXPECT_GT(*result, 32);
    EXPECT_TRUE(pumpUntil([&] { return fileExists(marker); }, std::chrono::seconds(20)));

    DeleteFileA(marker.c_str());
    DeleteFileA(script.c_str());
}

TEST(SideActionsCommandLine, TheStoredTextIsOneFileNameNotSplit) {
    const std::string folder = tempFolder();
    const std::string script = folder + "fernshade-split.cmd";
    std::ofstream(script) << "@echo ran\r\n";

    // "script argument" names no file: the real shell refuses it at once, so nothing was started.
    const auto result = ExecuteFile(script + " argument", "");
    ASSERT_TRUE(result.has_value());
    EXPECT_LE(*result, 32);
    DeleteFileA(script.c_str());
}

// A window that only records the monitor requests it gets.
class MonitorWindow {
public:
    MonitorWindow() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &MonitorWindow::procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Fernshade.monitor.test";
        RegisterClassExA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~MonitorWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
    static inline std::vector<std::pair<WPARAM, LPARAM>> requests;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MONITORPOWER) {
            requests.emplace_back(wParam, lParam);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

TEST(SideActionsMonitor, OffAndOnAreSentToTheCover) {
    MonitorWindow window;
    MonitorWindow::requests.clear();
    Settings settings;
    SideActions actions(settings);
    actions.monitorOff();  // no window yet: nothing, and no crash
    actions.attach(window.hwnd);
    actions.monitorOff();
    actions.monitorOn();
    ASSERT_EQ(MonitorWindow::requests.size(), 2u);
    EXPECT_EQ(MonitorWindow::requests[0], (std::pair<WPARAM, LPARAM>{SC_MONITORPOWER, 2}));
    EXPECT_EQ(MonitorWindow::requests[1], (std::pair<WPARAM, LPARAM>{SC_MONITORPOWER, -1}));
}

TEST(SideActionsSound, PlaysTheChosenFileOnlyWhenSwitchedOn) {
    RecordingShell recorder;
    Settings settings;
    settings.SoundPath = "C:\\sounds\\lock.wav";
    SideActions actions(settings, recorder.shell());
    settings.PlaySound = 0;
    actions.playActionSound();
    EXPECT_EQ(recorder.requests(), std::vector<std::string>{});
    settings.PlaySound = 1;
    actions.playActionSound();
    EXPECT_EQ(recorder.requests(), std::vector<std::string>{"sound C:\\sounds\\lock.wav"});

    // Through Windows a missing file is silent: no error, no wait, no crash.
    settings.SoundPath = "C:\\no such folder\\lock.wav";
    SideActions(settings).playActionSound();
}

}  // namespace
}  // namespace fernshade::win32
