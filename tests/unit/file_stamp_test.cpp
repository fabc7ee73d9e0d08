// The file stamp, and the simulated world's reader that trusts it, on real
// files: every change is seen at the next look, an untouched file keeps its
// stamp. Built into the native unit tests and, for the Windows stamp, into
// the Wine suite win32.stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bluetooth/simworld.h"
#include "platform/file_stamp.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

void writeInPlace(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of the same size and last-write time as `target`, renamed over it.
void renameTwinOver(const TempFolder& dir, const fs::path& target, const std::string& bytes) {
    const fs::path twin = dir.file("twin.txt");
    writeInPlace(twin, bytes);
    fs::last_write_time(twin, fs::last_write_time(target));
    fs::rename(twin, target);
}

// Polls until a file changed now gets a later change time than `stamp`, so that
// what the test does next falls in a later tick of the file system's clock.
void waitForNextTick(const TempFolder& dir, const FileStamp& stamp) {
    const fs::path probe = dir.file("tick.txt");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        writeInPlace(probe, "x");
        const auto now = stampFile(probe);
        if (now && std::max(now->lastWrite, now->changed) > std::max(stamp.lastWrite, stamp.changed)) return;
        std::this_thread::yield();
    }
    FAIL() << "the file system's clock did not move in 10 s";
}

TEST(FileStamp, AnUntouchedFileKeepsItsStampAFreshOneProvesNothing) {
    TempFolder dir{"stamp"};
    const fs::path path = dir.write("world.txt", "radio 1\n");
    const auto before = stampFile(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size, 8u);
    {
        // Reading is no change (the last-access time is no part of the stamp).
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(text, "radio 1\n");
    }
    const auto after = stampFile(path);
    ASSERT_TRUE(after);
    EXPECT_TRUE(*before == *after);
    EXPECT_TRUE(before->recent);
    EXPECT_TRUE(mayHaveChanged(*before, after));  // written a moment ago
    EXPECT_TRUE(mayHaveChanged(*before, std::nullopt));
}

TEST(FileStamp, NoStampWithoutARegularFile) {
    TempFolder dir{"stamp"};
    EXPECT_FALSE(stampFile(dir.file("absent.txt")));
    EXPECT_FALSE(stampFile(dir.path()));
    EXPECT_FALSE(stampFile(fs::path()));
}

TEST(FileStamp, EveryChangeInALaterTickChangesTheStamp) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&, const fs::path&)> change;
    };
    const std::vector<Case> cases = {
        {"rewritten in place, same size", [](const TempFolder&, const fs::path& p) { writeInPlace(p, "radio 2\n"); }},
        {"the same bytes written again", [](const TempFolder&, const fs::path& p) { writeInPlace(p, "radio 1\n"); }},
        {"renamed over by a file of the same size and last-write time",
         [](const TempFolder& dir, const fs::path& p) { renameTwinOver(dir, p, "radio 2\n"); }},
        {"deleted and made again with the same bytes",
         [](const TempFolder&, const fs::path& p) {
             fs::remove(p);
             writeInPlace(p, "radio 1\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir{"stamp"};
        const fs::path path = dir.write("world.txt", "radio 1\n");
        // A whole second, which a twin can copy on any platform.
        fs::last_write_time(path, std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path)));
        const auto before = stampFile(path);
        ASSERT_TRUE(before);
        waitForNextTick(dir, *before);
        c.change(dir, path);
        const auto after = stampFile(path);
        ASSERT_TRUE(after);
        EXPECT_FALSE(*before == *after);
    }
}

// The tests and the demo change the world at any moment, often twice within
// one tick of the file system's clock; each change must count at the next use.
TEST(SimWorldReader, SeesEveryChangeAtTheNextRead) {
    TempFolder dir{"stamp"};
    const fs::path path = dir.write("world.txt", "radio 1\n");
    SimWorldReader reader(path);
    using Radios = std::vector<std::int32_t>;
    ASSERT_EQ(reader.read().radios, Radios{1});

    writeInPlace(path, "radio 2\n");
    EXPECT_EQ(reader.read().radios, Radios{2}) << "rewritten in place, same size";
    renameTwinOver(dir, path, "radio 3\n");
    EXPECT_EQ(reader.read().radios, Radios{3}) << "renamed over by a file of the same size and last-write time";
    dir.write("world.txt", "radio 4\n");
    EXPECT_EQ(reader.read().radios, Radios{4}) << "renamed over, as the tests write it";
    fs::remove(path);
    EXPECT_TRUE(reader.read().radios.empty()) << "deleted";
    writeInPlace(path, "radio 5\n");
    EXPECT_EQ(reader.read().radios, Radios{5}) << "made again";
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_TRUE(reader.read().radios.empty()) << "a folder in its place";
}

}  // namespace
}  // namespace fernshade
