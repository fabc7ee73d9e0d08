/*
 * Tests the one-line side files, one per SideFile value under the data folder's doc folder, and
 * the CR-based line splitting they rely on. The fixture writes and reads those files directly,
 * without the functions under test, so each case sees exact bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/unit/temp_folder.h"
#include "settings/side_files.h"
#include "settings/text_lines.h"

namespace fernshade {
namespace {

namespace fs = std::filesystem;

class SideFiles : public ::testing::Test {
protected:
    SideFiles() { fs::create_directories(root_ / "doc"); }
    void store(SideFile file, const std::string& bytes) {
        std::ofstream out(stdPath(folder_.sideFilePath(file)), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string stored(SideFile file) {
        std::ifstream in(stdPath(folder_.sideFilePath(file)), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempFolder temp_{"side"};
    fs::path root_ = temp_.path();
    // Members are initialized in declaration order, so root_ is already set when folder_ is built
    // from it.
    DataFolder folder_{root_};
};

TEST_F(SideFiles, EachSettingHasItsOwnFileInDoc) {
    // Each file is named after its SideFile value with a .log ending, directly under doc.
    EXPECT_EQ(folder_.sideFilePath(SideFile::Sound), root_ / "doc" / "Sound.log");
    EXPECT_EQ(folder_.sideFilePath(SideFile::ActionLock), root_ / "doc" / "ActionLock.log");
    EXPECT_EQ(folder_.sideFilePath(SideFile::ActionUnlock), root_ / "doc" / "ActionUnlock.log");
    EXPECT_EQ(folder_.sideFilePath(SideFile::Background), root_ / "doc" / "Background.log");
}

// The first line ends at CR, with or without LF; a lone LF stays in the text, only spaces are
// trimmed from both ends, and every other byte, NUL and bytes above 0x7F included, is kept.
TEST_F(SideFiles, ReadsTheFirstLineTrimmed) {
    struct Case {
        const char* what;
        std::string content;
        std::string expected;
    } cases[] = {
        {"path with blanks then a second line", "  C:\\My Sounds\\lock.wav  \r\nsecond line\r\n",
         "C:\\My Sounds\\lock.wav"},
        {"no line end", "  notepad.exe log.txt ", "notepad.exe log.txt"},
        {"empty file", "", ""},
        {"only a line end", "\r\n", ""},
        {"only blanks", "     \r\n", ""},
        {"a lone CR ends the line", "first\rsecond", "first"},
        {"a lone LF is part of the line", "a\nb\r\nc", "a\nb"},
        {"LF first", "\nx\r\n", "\nx"},
        {"tabs are not blanks", "\tcmd\t\r\n", "\tcmd\t"},
        {"ANSI bytes kept as they are", "C:\\B\xE9r\xE8nice\\\xA9.jpg\r\n", "C:\\B\xE9r\xE8nice\\\xA9.jpg"},
        {"NUL bytes kept", std::string("a\0b\r\n", 5), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(SideFile::Background, c.content);
        EXPECT_EQ(readSideFile(folder_, SideFile::Background), c.expected);
        // sideFileText must agree with readSideFile on the same bytes.
        EXPECT_EQ(sideFileText(c.content), c.expected);
    }
}

TEST_F(SideFiles, UnreadableFilesReadAsEmpty) {
    // A missing file, a folder in the file's place and a missing data folder all read as empty
    // instead of failing.
    EXPECT_EQ(readSideFile(folder_, SideFile::Sound), "");  // missing
    fs::create_directory(stdPath(folder_.sideFilePath(SideFile::ActionLock)));
    EXPECT_EQ(readSideFile(folder_, SideFile::ActionLock), "");
    EXPECT_EQ(readSideFile(DataFolder(root_ / "missing"), SideFile::Sound), "");
}

TEST_F(SideFiles, WriteReplacesTheFileWithOneLine) {
    // Both the long first line and the second line must be gone after the write.
    store(SideFile::ActionUnlock, std::string(5000, 'x') + "\r\nold second line\r\n");
    ASSERT_TRUE(writeSideFile(folder_, SideFile::ActionUnlock, "net use Z: \\\\server\\share"));
    EXPECT_EQ(stored(SideFile::ActionUnlock), "net use Z: \\\\server\\share\r\n");
    EXPECT_EQ(readSideFile(folder_, SideFile::ActionUnlock), "net use Z: \\\\server\\share");

    ASSERT_TRUE(writeSideFile(folder_, SideFile::ActionUnlock, ""));
    // Even empty text is written as a line with its CR LF.
    EXPECT_EQ(stored(SideFile::ActionUnlock), "\r\n");
    EXPECT_EQ(readSideFile(folder_, SideFile::ActionUnlock), "");

    const std::string ansi = "D:\\Fotos\\\xC4pfel \xFC\xFF.bmp";
    ASSERT_TRUE(writeSideFile(folder_, SideFile::Background, ansi));
    EXPECT_EQ(readSideFile(folder_, SideFile::Background), ansi);
}

TEST_F(SideFiles, WriteFailuresAreReported) {
    // Returns false and does not create the missing folder.
    EXPECT_FALSE(writeSideFile(DataFolder(root_ / "missing"), SideFile::Sound, "x"));
    EXPECT_FALSE(fs::exists(root_ / "missing"));
    fs::create_directory(stdPath(folder_.sideFilePath(SideFile::Sound)));
    EXPECT_FALSE(writeSideFile(folder_, SideFile::Sound, "x"));
}

TEST(TextLines, SplitsAtCRWithAnOptionalLF) {
    using Lines = std::vector<std::string>;
    // CR is the only separator and one LF right after it is dropped; a final CR adds no empty
    // line, and a lone LF stays in its line, so in the last case the trailing LF forms a line of
    // its own.
    EXPECT_EQ(splitLinesAtCR(""), Lines{});
    EXPECT_EQ(splitLinesAtCR("\r\n"), Lines{""});
    EXPECT_EQ(splitLinesAtCR("a\r\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(splitLinesAtCR("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitLinesAtCR("a\rb\r"), (Lines{"a", "b"}));
    EXPECT_EQ(splitLinesAtCR("a\n\rb\r\n\n"), (Lines{"a\n", "b", "\n"}));
}

}  // namespace
}  // namespace fernshade
