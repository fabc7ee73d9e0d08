// The security log's lines as events in Windows' Application log, under the
// source "Bluetooth PC Fernshade". The descriptions come from the program's
// message table once the source is registered (the MSI does that); without
// registration the events are written all the same.
#pragma once

#include <windows.h>

#include <string>

#include "security/event_report.h"

namespace fernshade::win32 {

class WindowsEventLog final : public EventReportPort {
public:
    WindowsEventLog() = default;
    ~WindowsEventLog() override;
    WindowsEventLog(const WindowsEventLog&) = delete;
    WindowsEventLog& operator=(const WindowsEventLog&) = delete;

    // Insertion strings: %1 the Windows user, %2 the security log's text, %3
    // what the line names (a policy value, a step), when it names something.
    void report(std::string_view logText) noexcept override;

private:
    HANDLE source_ = nullptr;
    bool opened_ = false;
    std::wstring user_;
};

}  // namespace fernshade::win32
