/*
 * Tests SimulatedSession, which appends one line per lockWorkStation or exitWindowsEx call to a
 * trace file and takes desktop state and forced logoff failure from the world file read through
 * SimWorldReader. With no trace path, or one that cannot be written, calls still succeed and
 * nothing is written.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bluetooth/simulated_session.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

class SimulatedSessionTest : public ::testing::Test {
protected:
    TempFolder dir{"bt"};
    // world.txt does not exist until a test writes it, so until then the world is the empty
    // default.
    SimWorldReader world{dir.file("world.txt")};
};

TEST_F(SimulatedSessionTest, RecordsEachCallAsOneLineAfterWhatWasThere) {
    dir.write("trace.txt", "earlier line\n");
    SimulatedSession session(world, dir.file("trace.txt"));
    session.lockWorkStation();
    // Visible at once, before anything else happens.
    EXPECT_EQ(dir.read("trace.txt"), "earlier line\nLockWorkStation\n");
    EXPECT_TRUE(session.exitWindowsEx(4));
    // Flags are written in decimal, so 0x10 | 0x4 appears as 20.
    EXPECT_TRUE(session.exitWindowsEx(0x10u | 0x4u));
    session.lockWorkStation();
    EXPECT_EQ(dir.read("trace.txt"),
              "earlier line\nLockWorkStation\nExitWindowsEx 4\nExitWindowsEx 20\nLockWorkStation\n");
}

TEST_F(SimulatedSessionTest, FailedLogoffIsStillRecorded) {
    dir.write("world.txt", "fail logoff\n");
    SimulatedSession session(world, dir.file("trace.txt"));
    // With fail logoff the call returns false, yet it is still recorded.
    EXPECT_FALSE(session.exitWindowsEx(4));
    EXPECT_EQ(dir.read("trace.txt"), "ExitWindowsEx 4\n");
    EXPECT_EQ(SimulatedSession(world, dir.file("t2.txt")).exitWindowsEx(4294967295u), false);
    EXPECT_EQ(dir.read("t2.txt"), "ExitWindowsEx 4294967295\n");
}

TEST_F(SimulatedSessionTest, WithoutTracePathOrWithAnUnwritableOneNothingIsWritten) {
    SimulatedSession untraced(world, {});
    untraced.lockWorkStation();
    EXPECT_TRUE(untraced.exitWindowsEx(4));

    SimulatedSession unwritable(world, dir.file("no such folder") / "trace.txt");
    unwritable.lockWorkStation();
    EXPECT_TRUE(unwritable.exitWindowsEx(4));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no such folder")));
}

TEST_F(SimulatedSessionTest, TracePathFromEnvironment) {
    ::setenv(kSimTraceVariable, dir.file("env-trace.txt").c_str(), 1);
    // The variable is read when traceFileFromEnvironment is called, so unsetting it afterwards
    // leaves this session's path as it is.
    SimulatedSession session(world, SimulatedSession::traceFileFromEnvironment());
    ::unsetenv(kSimTraceVariable);
    session.lockWorkStation();
    EXPECT_EQ(dir.read("env-trace.txt"), "LockWorkStation\n");
    EXPECT_TRUE(SimulatedSession::traceFileFromEnvironment().empty());
}

TEST_F(SimulatedSessionTest, DesktopLockFollowsTheControlFile) {
    SimulatedSession session(world, {});
    EXPECT_FALSE(session.isDesktopLocked());  // no file yet
    dir.write("world.txt", "radio 1\ndesktop locked\n");
    // Each call rereads the world file, so a change shows on the next call.
    EXPECT_TRUE(session.isDesktopLocked());
    dir.write("world.txt", "radio 1\n");
    EXPECT_FALSE(session.isDesktopLocked());
}

}  // namespace
}  // namespace fernshade
