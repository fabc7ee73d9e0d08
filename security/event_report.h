// Every line of the security log is also an event in Windows' Application log,
// where an administrator collects them from many computers. Each event text
// has its own event id and type; the line's own text goes with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fernshade {

inline constexpr char kEventSourceName[] = "Bluetooth PC Fernshade";

enum class EventType : std::uint8_t { Information, Warning, Error };

struct ReportedEvent {
    std::uint32_t id = 0;
    EventType type = EventType::Information;
    // What follows "NAME: " in a line that names something (a policy value, a step).
    std::string detail;
    bool operator==(const ReportedEvent&) const = default;
};

// The id of a line the table does not know; its text is the whole event.
inline constexpr std::uint32_t kOtherEventId = 1099;

// How the security log's event text is reported.
ReportedEvent reportedEvent(std::string_view logText);

struct EventIdRow {
    std::uint32_t id;
    EventType type;
    const char* text;  // the security log's text, or its prefix when it ends with ": "
};
// The whole table, in id order (the help page and the message table list the same).
const EventIdRow* eventIdTable(std::size_t& count);

// Where the events go.
class EventReportPort {
public:
    virtual ~EventReportPort() = default;
    virtual void report(std::string_view logText) noexcept = 0;
};

}  // namespace fernshade
