/*
 * Writes the security log's lines to the Windows event log. The first report opens the event
 * source and reads the Windows user name, both kept for the object's life; each later line becomes
 * one event whose type, id and detail come from reportedEvent.
 */
#include "security/win32/event_log.h"

namespace fernshade::win32 {

namespace {

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    // Two passes: the first asks only for the length in UTF-16 units, the second fills a buffer of
    // exactly that size; a failed count gives an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

WORD windowsType(EventType type) {
    switch (type) {
    case EventType::Information: return EVENTLOG_INFORMATION_TYPE;
    case EventType::Warning: return EVENTLOG_WARNING_TYPE;
    case EventType::Error: return EVENTLOG_ERROR_TYPE;
    }
    // Reached only for a value outside the three named types.
    return EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

WindowsEventLog::~WindowsEventLog() {
    if (source_) DeregisterEventSource(source_);
}

void WindowsEventLog::report(std::string_view logText) noexcept {
    try {
        if (!opened_) {
            // Once: a source that cannot be opened now is not asked again each line.
            opened_ = true;
            source_ = RegisterEventSourceW(nullptr, wide(kEventSourceName).c_str());
            wchar_t name[257] = {};
            DWORD size = 257;
            if (GetUserNameW(name, &size)) user_ = name;
        }
        if (!source_) return;
        const ReportedEvent event = reportedEvent(logText);
        const std::wstring text = wide(logText);
        const std::wstring detail = wide(event.detail);
        const wchar_t* strings[] = {user_.c_str(), text.c_str(), detail.c_str()};
        // With no detail, only the user and the text are handed over.
        const WORD count = event.detail.empty() ? 2 : 3;
        ReportEventW(source_, windowsType(event.type), 0, event.id, nullptr, count, 0, strings, nullptr);
    } catch (...) {
        // The event log never stops the program, as the file never does.
    }
}

}  // namespace fernshade::win32
