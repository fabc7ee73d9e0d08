// The security log log.txt: one line per event, "date time -> EVENT", CR LF.
// Logging never interrupts the program: every failure is silently ignored.
#pragma once

#include "platform/file_system.h"
#include <string>
#include <string_view>

#include "engine/engine_ports.h"
#include "security/event_report.h"

namespace fernshade {

// The event texts, exactly as they appear in the log.
namespace log_event {
inline constexpr const char* kStarted = "FERNSHADE! STARTED";
inline constexpr const char* kExit = "FERNSHADE! EXIT";
inline constexpr const char* kActivated = "FERNSHADE! ACTIVATED";
inline constexpr const char* kInactivated = "FERNSHADE! INACTIVATED";
inline constexpr const char* kSettingsOpened = "FERNSHADE! SETTINGS OPENED";
inline constexpr const char* kComputerLocked = "COMPUTER LOCKED";
inline constexpr const char* kComputerUnlocked = "COMPUTER UNLOCKED";
inline constexpr const char* kPasswordFailed = "FERNSHADE! PASSWORD FAILED";
inline constexpr const char* kPasswordFailedLoggingOut = "FERNSHADE! PASSWORD FAILED LOGGING OUT";
}  // namespace log_event

// The date and time texts of one moment.
struct LocalTimestamp {
    std::string date;
    std::string time;
};

// The current time and date as the user has chosen to see them (long time
// format, short date format).
class LocalTimeText {
public:
    virtual ~LocalTimeText() = default;
    virtual std::string timeText() = 0;
    virtual std::string dateText() = 0;
    // Both texts for one line: the time first, then the date. A part that
    // fails is left empty. A clock that can, formats both from one reading,
    // so that a line never pairs the date of one moment with another's time.
    virtual LocalTimestamp now();
};

// Asks the shell to open a document with the program registered for its type.
class ShellOpenPort {
public:
    virtual ~ShellOpenPort() = default;
    virtual void openDocument(const fs::path& file) = 0;
};

// The line for one event, without its line end.
std::string logLine(std::string_view dateText, std::string_view timeText, std::string_view eventText);

class SecurityLog final : public LogPort {
public:
    SecurityLog(fs::path logPath, LocalTimeText& clock) : path_(std::move(logPath)), clock_(clock) {}
    // The program learns where its data folder is only once it has started:
    // until then the log writes, empties and opens nothing.
    explicit SecurityLog(LocalTimeText& clock) : clock_(clock) {}
    void setPath(fs::path logPath) { path_ = std::move(logPath); }
    // Every line written from now on is also reported there.
    void setEventReport(EventReportPort* report) { report_ = report; }

    // Appends one dated line; creates the file but never its folder.
    void writeLog(std::string_view eventText) noexcept override;
    // Empties the log (creates it empty when the folder exists).
    void clearLog() noexcept;
    // Shows the log in the user's viewer for text files.
    void openLog(ShellOpenPort& shell) noexcept;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    LocalTimeText& clock_;
    EventReportPort* report_ = nullptr;
};

}  // namespace fernshade
