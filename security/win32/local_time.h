// The user's own date and time formats, and the shell's "open" for the log.
#pragma once

#include <windows.h>

#include "security/security_log.h"

namespace fernshade {

// Long time format and short date format of the current user's locale.
class WindowsLocalTimeText final : public LocalTimeText {
public:
    using SystemClock = void(WINAPI*)(LPSYSTEMTIME);
    // Tests hand in a clock of their own; the program reads the local time.
    explicit WindowsLocalTimeText(SystemClock clock = GetLocalTime) : clock_(clock) {}

    std::string timeText() override;
    std::string dateText() override;
    // One reading of the clock, formatted twice.
    LocalTimestamp now() override;

private:
    SystemClock clock_;
};

// ShellExecute with the verb "open", no owner window, shown normally.
class WindowsShellOpen final : public ShellOpenPort {
public:
    void openDocument(const fs::path& file) override;
};

}  // namespace fernshade
