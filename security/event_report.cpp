/*
 * Maps a security-log line to the Application-log event id, type and detail by scanning a fixed
 * table in id order. Rows whose text ends with ": " match as prefixes and hand the rest of the
 * line on as detail; other rows must equal the whole line. A line no row matches becomes
 * kOtherEventId, carrying its full text.
 */
#include "security/event_report.h"

#include <array>

namespace fernshade {

namespace {

constexpr std::array<EventIdRow, 14> kEvents{{
    {1000, EventType::Information, "FERNSHADE! STARTED"},
    {1001, EventType::Information, "FERNSHADE! EXIT"},
    {1002, EventType::Information, "FERNSHADE! ACTIVATED"},
    {1003, EventType::Information, "FERNSHADE! INACTIVATED"},
    {1004, EventType::Information, "FERNSHADE! SETTINGS OPENED"},
    {1010, EventType::Information, "COMPUTER LOCKED"},
    {1011, EventType::Information, "COMPUTER UNLOCKED"},
    {1020, EventType::Warning, "FERNSHADE! PASSWORD FAILED"},
    {1021, EventType::Error, "FERNSHADE! PASSWORD FAILED LOGGING OUT"},
    {1030, EventType::Error, "POLICY NOT SET: "},
    {1031, EventType::Warning, "LOCK STEP FAILED: "},
    {1032, EventType::Warning, "UNLOCK STEP FAILED: "},
    {1033, EventType::Error, "LOCK FAILED: COVER NOT SHOWN"},
    {1040, EventType::Warning, "POLICY VALUE IGNORED: "},
}};

// True for "POLICY NOT SET: ", false for "COMPUTER LOCKED": only the first kind is matched as a
// prefix.
bool namesSomething(std::string_view text) { return text.size() >= 2 && text.substr(text.size() - 2) == ": "; }

}  // namespace

const EventIdRow* eventIdTable(std::size_t& count) {
    count = kEvents.size();
    return kEvents.data();
}

ReportedEvent reportedEvent(std::string_view logText) {
    for (const EventIdRow& row : kEvents) {
        const std::string_view text(row.text);
        if (namesSomething(text)) {
            // The line must be longer than the prefix, so "LOCK STEP FAILED: " with nothing after
            // it matches no row and falls through to the other id.
            if (logText.size() > text.size() && logText.substr(0, text.size()) == text) {
                return {row.id, row.type, std::string(logText.substr(text.size()))};
            }
        } else if (logText == text) {
            return {row.id, row.type, {}};
        }
    }
    // "DISK FULL" matches nothing and gives {1099, Information, "DISK FULL"}.
    return {kOtherEventId, EventType::Information, std::string(logText)};
}

}  // namespace fernshade
