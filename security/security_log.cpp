#include "security/security_log.h"

#include "platform/file_system.h"

namespace fernshade {

std::string logLine(std::string_view dateText, std::string_view timeText, std::string_view eventText) {
    std::string line;
    line.reserve(dateText.size() + timeText.size() + eventText.size() + 5);
    line += dateText;
    line += ' ';
    line += timeText;
    line += " -> ";
    line += eventText;
    return line;
}

LocalTimestamp LocalTimeText::now() {
    LocalTimestamp stamp;
    try {
        stamp.time = timeText();
    } catch (...) {
    }
    try {
        stamp.date = dateText();
    } catch (...) {
    }
    return stamp;
}

void SecurityLog::writeLog(std::string_view eventText) noexcept {
    if (path_.empty()) return;
    try {
        // A clock that fails leaves its part of the line empty; the event still counts.
        LocalTimestamp stamp;
        try {
            stamp = clock_.now();
        } catch (...) {
        }
        std::string line = logLine(stamp.date, stamp.time, eventText);
        line += "\r\n";
        if (const File out = openFile(path_, "ab")) std::fwrite(line.data(), 1, line.size(), out.get());
    } catch (...) {
    }
    // A line the file could not take still reaches the event log.
    if (report_) report_->report(eventText);
}

void SecurityLog::clearLog() noexcept {
    if (path_.empty()) return;
    try {
        openFile(path_, "wb");
    } catch (...) {
    }
}

void SecurityLog::openLog(ShellOpenPort& shell) noexcept {
    if (path_.empty()) return;
    try {
        shell.openDocument(path_);
    } catch (...) {
    }
}

}  // namespace fernshade
