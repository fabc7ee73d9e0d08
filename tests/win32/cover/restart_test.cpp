// The session-end module over a recording session: the flags it asks for, and
// the numbered error it raises when Windows refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/win32/restart.h"

namespace fernshade::win32 {
namespace {

class RecordingSession : public SessionPort {
public:
    bool accept = true;
    DWORD errorOnRefusal = ERROR_ACCESS_DENIED;
    std::vector<std::uint32_t> exits;

    void lockWorkStation() override {}
    bool exitWindowsEx(std::uint32_t flags) override {
        exits.push_back(flags);
        if (!accept) SetLastError(errorOnRefusal);
        return accept;
    }
    bool isDesktopLocked() override { return false; }
};

TEST(SessionEnd, SystemErrorTextOfAKnownAndAnUnknownCode) {
    const std::string known = systemErrorText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(known.back(), '\n');  // the system's text, line break included
    EXPECT_LT(known.size(), 255u);
    EXPECT_EQ(systemErrorText(0x2ABCDEF0), "");
}

TEST(SessionEnd, ShutdownAsksForAForcedExitWithTheGivenFlags) {
    RecordingSession session;
    EXPECT_TRUE(shutdownSystem(session, 0));      // logoff
    EXPECT_TRUE(shutdownSystem(session, 0x10));   // anything else keeps its bits
    EXPECT_TRUE(shutdownSystem(session, 4));      // already forced
    EXPECT_EQ(session.exits, (std::vector<std::uint32_t>{4, 0x14, 4}));
}

TEST(SessionEnd, ARefusedExitRaisesTheNumberedError) {
    RecordingSession session;
    session.accept = false;
    try {
        shutdownSystem(session, 0);
        FAIL() << "no error raised";
    } catch (const ShutdownFailure& failure) {
        EXPECT_EQ(failure.number(), 0x8004062Bu);
        EXPECT_EQ(failure.code(), ShutdownErrorCode::ShutdownFailed);
        EXPECT_EQ(failure.source(), "cover_tests.mShutDown");
        EXPECT_EQ(failure.description(), "ShutdownSystem failed: " + systemErrorText(ERROR_ACCESS_DENIED));
        EXPECT_STREQ(failure.what(), failure.description().c_str());
    }
}

TEST(SessionEnd, ForcedLogoffLogsOffByForceAndLetsARefusalThrough) {
    // The forced logoff after too many wrong passwords, as the main window asks for it.
    RecordingSession session;
    shutdownSystem(session, EWX_LOGOFF);
    EXPECT_EQ(session.exits, (std::vector<std::uint32_t>{4}));

    session.accept = false;
    EXPECT_THROW(shutdownSystem(session, EWX_LOGOFF), ShutdownFailure);
    EXPECT_EQ(session.exits.size(), 2u);
}

TEST(SessionEnd, PrivilegeAndPlatformOnThisSystem) {
    // Wine, like every Windows the program runs on today, is Windows NT.
    EXPECT_TRUE(isWindowsNT());
    EXPECT_TRUE(isWindowsNT());  // the cached answer
    EXPECT_TRUE(enableShutdownPrivilege());
}

}  // namespace
}  // namespace fernshade::win32
