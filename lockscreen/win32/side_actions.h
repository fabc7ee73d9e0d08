// What happens beside a lock and an unlock: the sound, the monitor, and the
// user's command lines. None of them reports a failure or stops a sequence.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine_ports.h"
#include "settings/settings.h"

namespace fernshade::win32 {

// Asks the shell to open strCmdLine, exactly as stored (it is not split into a
// program and its arguments), from "C:\". Empty runs nothing and gives nothing;
// otherwise the shell's result (above 32 means it started).
std::optional<std::intptr_t> ExecuteFile(const std::string& strCmdLine, const std::string& strParams);

class SideActions final : public SideActionsPort {
public:
    explicit SideActions(const Settings& settings) : settings_(settings) {}
    // The cover's window, which carries the monitor requests.
    void attach(HWND coverWindow) { coverWindow_ = coverWindow; }

    void playActionSound() override;
    void monitorOff() override;
    void monitorOn() override;
    void executeFile(const std::string& commandLine) override;

private:
    const Settings& settings_;
    HWND coverWindow_ = nullptr;
};

}  // namespace fernshade::win32
