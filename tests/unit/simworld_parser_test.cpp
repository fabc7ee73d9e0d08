/*
 * Tests parseSimWorld, which turns the text of a simulated Bluetooth world into a SimWorld of
 * radios, forced failures, timings, desktop state and devices, plus one warning per rejected line.
 * It also covers toWinePath, pathFromEnvironment and SimWorldReader, which rereads its file on
 * each read() and hands each new set of warnings once to an optional callback.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bluetooth/simworld.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

using std::chrono::milliseconds;

TEST(SimWorldParser, EmptyTextIsTheDefaultWorld) {
    const SimWorld world = parseSimWorld("");
    EXPECT_TRUE(world.radios.empty());
    EXPECT_FALSE(world.failEnumerate);
    EXPECT_FALSE(world.failStart);
    EXPECT_FALSE(world.failDiscover);
    EXPECT_FALSE(world.failLogoff);
    // Text that sets nothing gives a 500 ms pass interval, 1500 ms discovery and no shell wait.
    EXPECT_EQ(world.passInterval, milliseconds(500));
    EXPECT_EQ(world.discoverTime, milliseconds(1500));
    EXPECT_FALSE(world.desktopLocked);
    EXPECT_EQ(world.shellWait, milliseconds(0));
    EXPECT_TRUE(world.devices.empty());
    EXPECT_TRUE(world.warnings.empty());
}

TEST(SimWorldParser, EveryStatement) {
    const SimWorld world = parseSimWorld(
        "radio 1\n"
        "radio -4\n"
        "radio 3\n"
        "fail enumerate\n"
        "fail start\n"
        "fail discover\n"
        "fail logoff\n"
        "pass 300\n"
        "discover 0\n"
        "desktop locked\n"
        "shell wait 10000\n"
        "device 00:1A:7D:DA:71:13 0x5A020C Anna's phone, work\n"
        "device aa:bb:cc:dd:ee:ff - -\n"
        "device 11:22:33:44:55:66 200404 Headset\n");
    // Radios keep file order and negative values are accepted.
    EXPECT_EQ(world.radios, (std::vector<std::int32_t>{1, -4, 3}));
    EXPECT_TRUE(world.failEnumerate);
    EXPECT_TRUE(world.failStart);
    EXPECT_TRUE(world.failDiscover);
    EXPECT_TRUE(world.failLogoff);
    EXPECT_EQ(world.passInterval, milliseconds(300));
    EXPECT_EQ(world.discoverTime, milliseconds(0));
    EXPECT_TRUE(world.desktopLocked);
    EXPECT_EQ(world.shellWait, milliseconds(10000));
    ASSERT_EQ(world.devices.size(), 3u);
    // The class is read as hex with or without 0x, so 200404 becomes 0x200404; the name is the
    // rest of the line, commas included.
    EXPECT_EQ(world.devices[0], (SimDevice{"00:1A:7D:DA:71:13", 0x5A020C, "Anna's phone, work"}));
    // A dash in the class or name position leaves that value empty.
    EXPECT_EQ(world.devices[1], (SimDevice{"aa:bb:cc:dd:ee:ff", std::nullopt, std::nullopt}));
    EXPECT_EQ(world.devices[2], (SimDevice{"11:22:33:44:55:66", 0x200404, "Headset"}));
    // The streamed front() is evaluated only when the check fails, that is, when warnings is not
    // empty.
    EXPECT_TRUE(world.warnings.empty()) << world.warnings.front();
}

TEST(SimWorldParser, LayoutDoesNotMatter) {
    // CR LF and LF endings, blank and comment lines, and tabs or runs of blanks between words are
    // all accepted; blanks around the name are trimmed but kept inside it.
    const SimWorld world = parseSimWorld(
        "# a comment\r\n"
        "\r\n"
        "   \t \r\n"
        "  # an indented comment\n"
        "\tradio\t2  \r\n"
        "pass   40\r\n"
        "device  01:02:03:04:05:06\t0X1f00   name with  inner   blanks  \r\n"
        "radio 0");  // no line end at the end of the file
    EXPECT_EQ(world.radios, (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(world.passInterval, milliseconds(40));
    ASSERT_EQ(world.devices.size(), 1u);
    // An upper-case 0X prefix is accepted too.
    EXPECT_EQ(world.devices[0].cod, 0x1F00);
    EXPECT_EQ(world.devices[0].name, "name with  inner   blanks");
    EXPECT_TRUE(world.warnings.empty());
}

TEST(SimWorldParser, LaterTimingStatementsWin) {
    // Each timing keeps its last value, and the two words of shell wait may be split by any
    // blanks.
    const SimWorld world =
        parseSimWorld("pass 100\npass 20\ndiscover 9\ndiscover 30\nshell wait 5000\nshell\twait  0\n");
    EXPECT_EQ(world.passInterval, milliseconds(20));
    EXPECT_EQ(world.discoverTime, milliseconds(30));
    EXPECT_EQ(world.shellWait, milliseconds(0));
}

// Each bad statement is skipped with one warning naming its line; the good
// statement after it still counts and nothing else changes.
TEST(SimWorldParser, BadStatementsWarnAndAreIgnored) {
    // Missing or extra words, units, numbers out of range, malformed addresses, a class above 24
    // bits and upper-case keywords; pass must be positive, discover and shell wait may be zero,
    // and pass and shell wait stop at 86400000.
    const char* cases[] = {
        "radio",
        "radio one",
        "radio 1 2",
        "radio 99999999999",
        "radio 0x1",
        "fail",
        "fail everything",
        "pass",
        "pass -5",
        "pass 0",
        "pass 300ms",
        "pass 86400001",
        "pass 99999999999999999999999",
        "discover -1",
        "discover 1.5",
        "desktop",
        "desktop unlocked",
        "shell",
        "shell wait",
        "shell wait -1",
        "shell wait 86400001",
        "shell wait 10s",
        "shell wait 5 6",
        "shell sleep 5",
        "shell 5",
        "device",
        "device 00:1A:7D:DA:71 0x1 short address",
        "device 00-1A-7D-DA-71-13 0x1 dashes",
        "device 00:1A:7D:DA:71:1G 0x1 not hex",
        "device 00:1A:7D:DA:71:13 0x1000000 class too big",
        "device 00:1A:7D:DA:71:13 0xZZ bad class",
        "device 00:1A:7D:DA:71:13 0x name",
        "RADIO 1",
        "frobnicate",
        "\x01\x02\xff\xfe junk",
    };
    for (const char* bad : cases) {
        SCOPED_TRACE(bad);
        const SimWorld world = parseSimWorld(std::string("radio 2\n") + bad + "\nradio 3\n");
        EXPECT_EQ(world.radios, (std::vector<std::int32_t>{2, 3}));
        EXPECT_FALSE(world.failEnumerate || world.failStart || world.failDiscover || world.failLogoff);
        EXPECT_EQ(world.passInterval, milliseconds(500));
        EXPECT_EQ(world.discoverTime, milliseconds(1500));
        EXPECT_FALSE(world.desktopLocked);
        EXPECT_EQ(world.shellWait, milliseconds(0));
        EXPECT_TRUE(world.devices.empty());
        ASSERT_EQ(world.warnings.size(), 1u);
        // rfind at position 0 checks that the warning starts with its line number.
        EXPECT_EQ(world.warnings[0].rfind("line 2: ", 0), 0u) << world.warnings[0];
    }
}

TEST(SimWorldParser, DeviceWithoutNameIsKeptWithUnreadableName) {
    // A missing name does not drop the device, but it still costs one warning.
    const SimWorld world = parseSimWorld("device 00:1A:7D:DA:71:13 0x5A020C\n");
    ASSERT_EQ(world.devices.size(), 1u);
    EXPECT_EQ(world.devices[0].cod, 0x5A020C);
    EXPECT_FALSE(world.devices[0].name.has_value());
    EXPECT_EQ(world.warnings.size(), 1u);
}

TEST(SimWorldParser, VeryLongLinesAreReadAndWarningsStayShort) {
    const std::string longName(100000, 'n');
    const std::string junk(100000, 'j');
    const SimWorld world = parseSimWorld("device 00:1A:7D:DA:71:13 - " + longName + "\n" + junk + "\n");
    ASSERT_EQ(world.devices.size(), 1u);
    EXPECT_EQ(world.devices[0].name, longName);
    ASSERT_EQ(world.warnings.size(), 1u);
    // The warning must not quote the whole 100000-byte junk line.
    EXPECT_LT(world.warnings[0].size(), 200u);
}

TEST(SimWorldParser, ManyDevicesKeepFileOrder) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        char line[64];
        // The last two address bytes count i in hex, so device 299 ends in 01:2B.
        std::snprintf(line, sizeof line, "device 00:00:00:00:%02X:%02X - phone %d\n", i / 256, i % 256, i);
        text += line;
    }
    const SimWorld world = parseSimWorld(text);
    ASSERT_EQ(world.devices.size(), 300u);
    EXPECT_EQ(world.devices[0].address, "00:00:00:00:00:00");
    EXPECT_EQ(world.devices[299].address, "00:00:00:00:01:2B");
    EXPECT_EQ(world.devices[299].name, "phone 299");
}

TEST(SimWorldPath, UnixPathsBecomeWinePaths) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/tmp/world.txt", "Z:\\tmp\\world.txt"},
        {"/", "Z:\\"},
        {"/a dir/with blanks/w", "Z:\\a dir\\with blanks\\w"},
        {"C:\\sim\\world.txt", "C:\\sim\\world.txt"},
        {"Z:\\tmp\\world.txt", "Z:\\tmp\\world.txt"},
        {"relative/world.txt", "relative/world.txt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(toWinePath(c.in), c.out) << c.in;
}

TEST(SimWorldPath, EnvironmentVariable) {
    ::setenv("FERNSHADE_TEST_PATH_VARIABLE", "/tmp/w.txt", 1);
    EXPECT_EQ(pathFromEnvironment("FERNSHADE_TEST_PATH_VARIABLE"), std::filesystem::path("/tmp/w.txt"));
    ::setenv("FERNSHADE_TEST_PATH_VARIABLE", "", 1);
    // A variable set to the empty string counts as unset.
    EXPECT_TRUE(pathFromEnvironment("FERNSHADE_TEST_PATH_VARIABLE").empty());
    ::unsetenv("FERNSHADE_TEST_PATH_VARIABLE");
    EXPECT_TRUE(pathFromEnvironment("FERNSHADE_TEST_PATH_VARIABLE").empty());
}

TEST(SimWorldReader, MissingFileOrPathIsAWorldWithoutRadio) {
    TempFolder dir{"bt"};
    // A missing file, an empty path and a folder all give the empty world instead of an error.
    for (const std::filesystem::path& path :
         {dir.file("absent.txt"), std::filesystem::path(), dir.path() /* a folder, not a file */}) {
        SCOPED_TRACE(path.string());
        const SimWorld world = SimWorldReader(path).read();
        EXPECT_TRUE(world.radios.empty());
        EXPECT_FALSE(world.failEnumerate);
        EXPECT_TRUE(world.devices.empty());
    }
}

TEST(SimWorldReader, ReadsTheFileAfreshEachTime) {
    TempFolder dir{"bt"};
    const auto path = dir.write("world.txt", "radio 1\ndevice 00:1A:7D:DA:71:13 - phone\n");
    SimWorldReader reader(path);
    EXPECT_EQ(reader.read().devices.size(), 1u);
    dir.write("world.txt", "radio 1\n");
    EXPECT_TRUE(reader.read().devices.empty());
    std::filesystem::remove(path);
    // Once the file is gone the next read falls back to a world without radios.
    EXPECT_TRUE(reader.read().radios.empty());
}

TEST(SimWorldReader, FromEnvironment) {
    TempFolder dir{"bt"};
    const auto path = dir.write("world.txt", "radio 2\n");
    ::setenv(kSimWorldVariable, path.c_str(), 1);
    EXPECT_EQ(SimWorldReader::fromEnvironment().read().radios, (std::vector<std::int32_t>{2}));
    ::unsetenv(kSimWorldVariable);
    EXPECT_TRUE(SimWorldReader::fromEnvironment().read().radios.empty());
}

TEST(SimWorldReader, ReportsEachSetOfWarningsOnce) {
    TempFolder dir{"bt"};
    const auto path = dir.write("world.txt", "radio 1\nbogus\n");
    std::vector<std::string> reported;
    SimWorldReader reader(path, [&](const std::string& w) { reported.push_back(w); });
    reader.read();
    reader.read();
    // The same warnings read twice are reported only once.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("bogus"), std::string::npos);

    dir.write("world.txt", "radio 1\nbogus\nworse\n");
    reader.read();
    // The changed file's two warnings raise the count from 1 to 3.
    EXPECT_EQ(reported.size(), 3u);  // the changed file reports its warnings again

    dir.write("world.txt", "radio 1\n");
    reader.read();
    dir.write("world.txt", "radio 1\nbogus\n");
    reader.read();
    // The clean read in between forgets the last set, so the same warning is reported again.
    EXPECT_EQ(reported.size(), 4u);
}

}  // namespace
}  // namespace fernshade
