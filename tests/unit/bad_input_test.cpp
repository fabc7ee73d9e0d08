// The rows of BAD_INPUT.md that the stores decide: files of every odd shape in
// a real temporary folder, and a disk that fills up in the middle of a write.
// For each: what the program takes from it, and that nothing stored before is lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/protection_engine.h"
#include "phones/favorites_store.h"
#include "security/security_log.h"
#include "settings/settings_record.h"
#include "settings/side_files.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

class BadInput : public ::testing::Test {
protected:
    BadInput() { fs::create_directories(root_ / "doc"); }
    static void store(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string stored(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempFolder temp_{"bad-input"};
    fs::path root_ = temp_.path();
    DataFolder folder_{root_};
};

// A disk that is full after `room` more bytes of any one file: writes past it
// fail (EFBIG) the way a full disk fails a write half way through.
class FullDisk {
public:
    explicit FullDisk(rlim_t room) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = room;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

class NoMessages final : public FavoritesReadPort {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void changeIcon(bool iconOn) override { icons.push_back(iconOn); }
    std::vector<std::string> messages;
    std::vector<bool> icons;
};

TEST_F(BadInput, ASettingsFileOfEveryLengthFromNothingTo200Bytes) {
    for (std::size_t length = 0; length <= 200; ++length) {
        SCOPED_TRACE(length);
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 37));
        store(folder_.settingsPath(), bytes);
        SettingsRecord record{};
        ASSERT_TRUE(readSettingsRecord(folder_.settingsPath(), record));
        EXPECT_EQ(stored(folder_.settingsPath()), bytes) << "reading changes nothing";
        if (length == kSettingsRecordSize) {
            EXPECT_EQ(record, settingsRecordFromBytes(bytes));
        } else {
            EXPECT_EQ(record, defaultSettingsRecord()) << "any other length: the defaults";
        }
        // Whatever it held, the protection delays are ones the engine can run with.
        EXPECT_GE(lockDelayTicksFor(record.LockTimePhone), 5);
        EXPECT_GE(unlockDelayTicksFor(record.UnlockTimePhone), 1);
    }
}

TEST_F(BadInput, ARecordWithEveryFieldAtItsExtremes) {
    for (const std::int32_t extreme : {std::numeric_limits<std::int32_t>::min(), -1, 0, 1,
                                       std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(extreme);
        SettingsRecordBytes bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(extreme) >> (8 * (i % 4)));
        store(folder_.settingsPath(), std::string(bytes.begin(), bytes.end()));
        SettingsRecord record{};
        ASSERT_TRUE(readSettingsRecord(folder_.settingsPath(), record));
        Settings current;
        copyRecordFields(record, current);
        const std::int16_t lockTicks = lockDelayTicksFor(current.LockTimePhone);
        const std::int16_t unlockTicks = unlockDelayTicksFor(current.UnlockTimePhone);
        EXPECT_TRUE(lockTicks >= 5 && lockTicks <= 192) << lockTicks;
        EXPECT_TRUE(unlockTicks >= 1 && unlockTicks <= 50) << unlockTicks;
        // Written back as it was read, apart from the fields the writer always fixes.
        ASSERT_TRUE(writeSettingsRecord(folder_.settingsPath(), current));
        SettingsRecord again{};
        ASSERT_TRUE(readSettingsRecord(folder_.settingsPath(), again));
        EXPECT_EQ(again, recordToWrite(current));
        EXPECT_EQ(again.LockInactivityPhone, extreme);
    }
}

TEST_F(BadInput, SideFilesWithoutALineEndWithBinaryBytesOrA100KilobyteLine) {
    const std::string hundredKb(100 * 1024, 'x');
    const std::string longest(kSideFileLineLimit, 'x');
    struct Case {
        const char* what;
        std::string content;
        std::string setting;
    };
    const Case cases[] = {
        {"no line end", "  C:\\sounds\\lock.wav ", "C:\\sounds\\lock.wav"},
        {"binary bytes", std::string("\x00\xff\x01 a\x1b\x7f", 7) + "\r\nsecond", std::string("\x00\xff\x01 a\x1b\x7f", 7)},
        // Beyond the reader's limit the file reads as one that cannot be read.
        {"a 100 KB line", hundredKb + "\r\n", ""},
        {"a line as long as the limit", longest + "\r\n" + hundredKb, longest},
        {"one byte beyond the limit", longest + "x", ""},
        {"only a line feed", "\n", "\n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(folder_.sideFilePath(SideFile::ActionLock), c.content);
        EXPECT_EQ(readSideFile(folder_, SideFile::ActionLock), c.setting);
        EXPECT_EQ(stored(folder_.sideFilePath(SideFile::ActionLock)), c.content) << "reading changes nothing";
    }
}

TEST_F(BadInput, FavoritesWithJunkDuplicatesTenThousandLinesOrNoFinalLineEnd) {
    const std::string phone1 = "00:1A:7D:DA:71:13,PHONE,Anna's phone";
    const std::string phone2 = "00:1A:7D:DA:71:14,PHONE,Ben's phone, work";
    std::string many;
    for (int i = 0; i < 10000; ++i) {
        char address[18];
        std::snprintf(address, sizeof address, "00:00:00:00:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
        many += std::string(address) + ",PHONE,Phone " + std::to_string(i) + "\r\n";
    }
    struct Case {
        const char* what;
        std::string content;
        std::size_t records;
        bool message;  // "Error reading favorite file!"
    };
    const Case cases[] = {
        {"junk after a record", phone1 + "\r\nthis line is junk without commas\r\n" + phone2 + "\r\n", 1, true},
        {"binary junk", phone1 + "\r\n" + std::string("\x00\x01\x02\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6", 13) + "\r\n", 1, true},
        {"the same address twice", phone1 + "\r\n" + phone2 + "\r\n" + "00:1a:7d:da:71:13,PHONE,again\r\n", 2, true},
        {"10,000 lines", many, 10000, false},
        {"no final line end", phone1 + "\r\n" + phone2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder_.favoritesPath();
        store(path, c.content);
        FavoriteCollection favorites;
        NoMessages port;
        readFavorites(path, favorites, port);
        EXPECT_EQ(favorites.size(), c.records);
        EXPECT_EQ(port.messages.size(), c.message ? 1u : 0u);
        EXPECT_EQ(stored(path), c.content) << "reading changes nothing";
    }
    // A phone chosen after a file without a final line end gets a line of its own.
    const fs::path path = folder_.favoritesPath();
    store(path, phone1);
    ASSERT_TRUE(appendFavorite(path, "00:1A:7D:DA:71:15", "PHONE", "Cleo"));
    FavoriteCollection favorites;
    NoMessages port;
    readFavorites(path, favorites, port);
    EXPECT_EQ(favorites.size(), 2u);
}

// A file of gigabytes, as a disk error or a copy gone wrong leaves it: made
// sparse, so the test costs no disk. Each reader answers at once with its own
// error path and reads no more than its limit.
TEST_F(BadInput, FilesOfGigabytesAreTheirReadersErrorNotTheProgramsEnd) {
    constexpr std::uintmax_t kThreeGigabytes = std::uintmax_t{3} << 30;
    const std::string phone = "00:1A:7D:DA:71:13,PHONE,Anna's phone\r\n";

    const fs::path favoritesPath = folder_.favoritesPath();
    store(favoritesPath, phone);
    fs::resize_file(favoritesPath, kThreeGigabytes);
    FavoriteCollection favorites;
    NoMessages port;
    readFavorites(favoritesPath, favorites, port);
    EXPECT_EQ(favorites.size(), 0u);
    EXPECT_EQ(port.messages, std::vector<std::string>{kFavoritesReadError});
    EXPECT_FALSE(removeFavoriteLine(favoritesPath, "00:1A:7D:DA:71:13")) << "not rewritten from a part of it";
    EXPECT_EQ(fs::file_size(favoritesPath), kThreeGigabytes) << "nothing written";

    const fs::path soundPath = folder_.sideFilePath(SideFile::Sound);
    store(soundPath, "");
    fs::resize_file(soundPath, kThreeGigabytes);
    EXPECT_EQ(readSideFile(folder_, SideFile::Sound), "");
    // Its first line is all that counts: junk after it is never read.
    store(soundPath, "C:\\sounds\\lock.wav\r\n");
    fs::resize_file(soundPath, kThreeGigabytes);
    EXPECT_EQ(readSideFile(folder_, SideFile::Sound), "C:\\sounds\\lock.wav");
}

TEST_F(BadInput, FavoritesUpToTheLimitAreReadAndOneByteMoreIsNot) {
    const std::string phone = "00:1A:7D:DA:71:13,PHONE,Anna's phone\r\n";
    std::string atLimit = phone;
    atLimit.resize(kFavoritesFileLimit, ' ');  // blank lines after the phone
    struct Case {
        const char* what;
        std::string content;
        std::size_t records;
    };
    for (const Case& c : {Case{"1 MB", atLimit, 1}, Case{"1 MB and a byte", atLimit + " ", 0}}) {
        SCOPED_TRACE(c.what);
        store(folder_.favoritesPath(), c.content);
        FavoriteCollection favorites;
        NoMessages port;
        readFavorites(folder_.favoritesPath(), favorites, port);
        EXPECT_EQ(favorites.size(), c.records);
        EXPECT_EQ(port.messages.size(), c.records == 0 ? 1u : 0u);
    }
}

TEST_F(BadInput, AFullDiskLosesNothingThatWasStoredBefore) {
    // The side file: a new setting that does not fit leaves the old one.
    ASSERT_TRUE(writeSideFile(folder_, SideFile::Background, "C:\\pictures\\old.jpg"));
    const std::string before = stored(folder_.sideFilePath(SideFile::Background));
    {
        FullDisk full(16);
        EXPECT_FALSE(writeSideFile(folder_, SideFile::Background, "C:\\pictures\\" + std::string(200, 'n') + ".jpg"));
    }
    EXPECT_EQ(stored(folder_.sideFilePath(SideFile::Background)), before);
    EXPECT_EQ(readSideFile(folder_, SideFile::Background), "C:\\pictures\\old.jpg");

    // The chosen phones: a removal that cannot be written keeps every line.
    const fs::path favorites = folder_.favoritesPath();
    const std::string phones = "00:1A:7D:DA:71:13,PHONE,Anna\r\n00:1A:7D:DA:71:14,PHONE,Ben\r\n" +
                               std::string(400, ' ') + "\r\n";
    store(favorites, phones);
    {
        FullDisk full(16);
        EXPECT_FALSE(removeFavoriteLine(favorites, "00:1A:7D:DA:71:13"));
    }
    EXPECT_EQ(stored(favorites), phones);

    // The log: an entry that does not fit is lost; the entries before it stay.
    class FixedClock final : public LocalTimeText {
        std::string timeText() override { return "10:22:05"; }
        std::string dateText() override { return "14-03-2009"; }
    } clock;
    SecurityLog log(folder_.logPath(), clock);
    log.writeLog("FERNSHADE! STARTED");
    const std::string logBefore = stored(folder_.logPath());
    {
        FullDisk full(logBefore.size() + 4);
        log.writeLog("COMPUTER LOCKED");
    }
    EXPECT_EQ(stored(folder_.logPath()).substr(0, logBefore.size()), logBefore);
}

}  // namespace
}  // namespace fernshade
