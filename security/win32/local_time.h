// The user's own date and time formats, and the shell's "open" for the log.
#pragma once

#include "security/security_log.h"

namespace fernshade {

// Long time format and short date format of the current user's locale.
class WindowsLocalTimeText final : public LocalTimeText {
public:
    std::string timeText() override;
    std::string dateText() override;
};

// ShellExecute with the verb "open", no owner window, shown normally.
class WindowsShellOpen final : public ShellOpenPort {
public:
    void openDocument(const std::filesystem::path& file) override;
};

}  // namespace fernshade
