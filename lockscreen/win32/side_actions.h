// What happens beside a lock and an unlock: the sound, the monitor, and the
// user's command lines. None of them reports a failure or stops a sequence.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/engine_ports.h"
#include "settings/settings.h"

namespace fernshade::win32 {

// The two requests the actions make of Windows; a test replaces them to see
// what was asked.
struct SideActionsShell {
    // Starts playing a sound file and returns at once; a missing file is silent.
    std::function<void(const std::string& path)> playSound;
    // ShellExecute's "Open" of a file with parameters from a folder: its result.
    std::function<std::intptr_t(const std::string& file, const std::string& params, const std::string& folder)> open;

    static SideActionsShell windows();
};

// Asks the shell to open strCmdLine, exactly as stored (it is not split into a
// program and its arguments), from "C:\". Empty runs nothing and gives nothing;
// otherwise the shell's result (above 32 means it started).
std::optional<std::intptr_t> ExecuteFile(const std::string& strCmdLine, const std::string& strParams,
                                         const SideActionsShell& shell = SideActionsShell::windows());

class SideActions final : public SideActionsPort {
public:
    explicit SideActions(const Settings& settings, SideActionsShell shell = SideActionsShell::windows())
        : settings_(settings), shell_(std::move(shell)) {}
    // The cover's window, which carries the monitor requests.
    void attach(HWND coverWindow) { coverWindow_ = coverWindow; }

    void playActionSound() override;
    void monitorOff() override;
    void monitorOn() override;
    // Returns at once; the shell is asked on a thread of its own.
    void executeFile(const std::string& commandLine) override;

private:
    const Settings& settings_;
    SideActionsShell shell_;
    HWND coverWindow_ = nullptr;
};

}  // namespace fernshade::win32
