// Each log line's date and time come from one reading of the clock, however
// the clock moves while the line is being made.
#include "security/win32/local_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernshade {
namespace {

// A clock that moves on at every reading: the first reading is the moment of
// the line; any further reading is already the next moment.
std::vector<SYSTEMTIME> moments;
std::size_t readings = 0;

void WINAPI steppingClock(LPSYSTEMTIME out) {
    *out = moments[readings < moments.size() ? readings : moments.size() - 1];
    ++readings;
}

SYSTEMTIME at(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    FILETIME asFile{};
    SystemTimeToFileTime(&t, &asFile);
    FileTimeToSystemTime(&asFile, &t);  // fills in the day of the week
    return t;
}

std::string timeOf(const SYSTEMTIME& t) {
    char text[128] = {};
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, text, sizeof text);
    return text;
}

std::string dateOf(const SYSTEMTIME& t) {
    char text[128] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, text, sizeof text);
    return text;
}

TEST(LocalTimeText, ALineTakesItsDateAndTimeFromOneMoment) {
    struct Case {
        const char* what;
        SYSTEMTIME moment;
        SYSTEMTIME next;
    };
    const Case cases[] = {
        {"the time text grows", at(2026, 3, 14, 9, 59, 59, 999), at(2026, 3, 14, 10, 0, 0, 0)},
        {"the time text shrinks", at(2026, 3, 14, 12, 59, 59, 999), at(2026, 3, 14, 13, 0, 0, 0)},
        {"midnight at the turn of the year", at(2026, 12, 31, 23, 59, 59, 999), at(2027, 1, 1, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        moments = {c.moment, c.next};
        readings = 0;
        WindowsLocalTimeText clock(steppingClock);
        const LocalTimestamp stamp = clock.now();
        ASSERT_FALSE(timeOf(c.moment).empty());
        EXPECT_EQ(stamp.time, timeOf(c.moment));
        EXPECT_EQ(stamp.date, dateOf(c.moment));
    }
}

TEST(LocalTimeText, TheProgramsClockGivesTodaysTexts) {
    WindowsLocalTimeText clock;
    SYSTEMTIME before{};
    GetLocalTime(&before);
    const LocalTimestamp stamp = clock.now();
    SYSTEMTIME after{};
    GetLocalTime(&after);
    EXPECT_TRUE(stamp.date == dateOf(before) || stamp.date == dateOf(after)) << stamp.date;
    EXPECT_TRUE(stamp.time == timeOf(before) || stamp.time == timeOf(after)) << stamp.time;
}

}  // namespace
}  // namespace fernshade
