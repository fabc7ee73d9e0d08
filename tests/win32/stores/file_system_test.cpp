// The Windows program's own paths and file operations (used in place of
// <filesystem>), on real files under Wine; the C++ library's <filesystem>
// only looks from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "tests/unit/temp_folder.h"

namespace fernshade {
namespace {

TEST(FileSystemPath, NamesAreJoinedWithOneSeparatorAndARootedNameReplaces) {
    const struct {
        const wchar_t* base;
        const char* name;
        const wchar_t* joined;
    } cases[] = {
        {L"C:\\data", "doc", L"C:\\data\\doc"},
        {L"C:\\data\\", "doc", L"C:\\data\\doc"},
        {L"C:\\data/", "doc", L"C:\\data/doc"},
        {L"", "doc", L"doc"},
        {L"C:", "doc", L"C:doc"},
        {L"C:\\data", "D:\\other", L"D:\\other"},
        {L"C:\\data", "\\top", L"\\top"},
    };
    // A separator is added only when the base does not already end in one (a '/' stays as
    // written). An empty base gives the name alone, "C:" gets none (drive-relative), and a name
    // with a drive or a leading backslash replaces the base.
    for (const auto& c : cases) {
        EXPECT_EQ((fs::path(c.base) / c.name).native(), c.joined) << c.name;
    }
    fs::path scratch = fs::path(L"C:\\doc") / "settings.txt";
    // += appends plain text with no separator: settings.txt becomes settings.txt.new.
    scratch += ".new";
    EXPECT_EQ(scratch.native(), L"C:\\doc\\settings.txt.new");
}

TEST(FileSystemPath, NarrowTextIsInTheAnsiCodePage) {
    // The expected narrow bytes are spelled for code page 1252, so any other code page would fail
    // them.
    if (GetACP() != 1252) GTEST_SKIP() << "the checks below are written for code page 1252";
    const fs::path p(std::string("C:\\Caf\xe9"));
    EXPECT_EQ(p.native(), L"C:\\Caf\u00e9");
    EXPECT_EQ(p.string(), "C:\\Caf\xe9");
    // A character the code page lacks shows as a question mark, never cut short.
    EXPECT_EQ(fs::path(L"C:\\\u0141odz\\x").string(), "C:\\?odz\\x");
}

TEST(FileSystemOps, WhatIsThereAndHowBig) {
    TempFolder dir("fs");
    const fs::path file = dir.write("five.txt", "12345");
    const fs::path missing = dir.file("missing.txt");
    std::error_code ec;

    EXPECT_TRUE(fs::exists(file, ec));
    EXPECT_FALSE(fs::is_directory(file, ec));
    EXPECT_EQ(fs::file_size(file, ec), 5u);
    EXPECT_FALSE(ec);

    EXPECT_TRUE(fs::exists(dir.path(), ec));
    EXPECT_TRUE(fs::is_directory(dir.path(), ec));
    fs::file_size(dir.path(), ec);
    EXPECT_TRUE(ec) << "a folder has no file size";

    // ec is reused, and the folder's file_size just above set it, so passing here also shows that
    // exists clears ec when it succeeds.
    EXPECT_FALSE(fs::exists(missing, ec));
    EXPECT_FALSE(ec) << "not there is an answer, not an error";
    EXPECT_FALSE(fs::exists(missing / "below", ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(fs::is_directory(missing, ec));
    fs::file_size(missing, ec);
    EXPECT_TRUE(ec);
}

TEST(FileSystemOps, ResizeRenameAndRemove) {
    TempFolder dir("fs");
    std::error_code ec;
    const fs::path file = dir.write("record.txt", "abcdef");
    // Truncates "abcdef" to 2 bytes, "ab"; a missing file cannot be resized and reports an error.
    fs::resize_file(file, 2, ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(dir.read("record.txt"), "ab");
    fs::resize_file(dir.file("missing.txt"), 2, ec);
    EXPECT_TRUE(ec);

    // A rename replaces a file that is there.
    const fs::path scratch = dir.write("record.txt.new", "new content");
    fs::rename(scratch, file, ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(dir.read("record.txt"), "new content");
    EXPECT_FALSE(std::filesystem::exists(dir.file("record.txt.new")));
    // The scratch file is gone after the first rename, so this one fails and leaves the target's
    // text untouched.
    fs::rename(scratch, file, ec);
    EXPECT_TRUE(ec) << "nothing to rename";
    EXPECT_EQ(dir.read("record.txt"), "new content");

    // remove returns true only when something was removed, and it removes an empty folder as well
    // as a file.
    EXPECT_TRUE(fs::remove(file, ec));
    EXPECT_FALSE(std::filesystem::exists(dir.file("record.txt")));
    EXPECT_FALSE(fs::remove(file, ec));
    EXPECT_FALSE(ec) << "removing what is not there is no error";
    std::filesystem::create_directory(dir.file("empty"));
    EXPECT_TRUE(fs::remove(dir.file("empty"), ec));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty")));
}

TEST(FileSystemOps, CreateDirectoriesMakesEveryFolderOnTheWay) {
    TempFolder dir("fs");
    std::error_code ec;
    const fs::path nested = fs::path(dir.path()) / "Bluetooth PC Fernshade" / "doc";
    // True means at least one folder was made; when every folder already exists the result is
    // false with no error.
    EXPECT_TRUE(fs::create_directories(nested, ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Bluetooth PC Fernshade") / "doc"));
    EXPECT_FALSE(fs::create_directories(nested, ec)) << "nothing new to make";
    EXPECT_FALSE(ec);

    // A file in the way: no folder, and an error to tell.
    dir.write("file", "x");
    // Because "file" is a file, no folder can go below it, so the result is false and ec is set.
    EXPECT_FALSE(fs::create_directories(fs::path(dir.path()) / "file" / "doc", ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(std::filesystem::exists(dir.file("file") / "doc"));
}

TEST(FileSystemFiles, AnyNameOpensAndCloseTellsWhetherTheWritesArrived) {
    TempFolder dir("fs");
    // The name holds letters such as Ł that code page 1252 lacks, so the file can only be opened
    // by its wide name.
    const fs::path name = fs::path(dir.path()) / L"\u0141\u00f3d\u017a.log";
    File out = openFile(name, "ab");
    ASSERT_TRUE(out);
    std::fputs("line\r\n", out.get());
    EXPECT_TRUE(closeFile(std::move(out)));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / L"\u0141\u00f3d\u017a.log"));
    // The file is opened in binary mode ("ab"), so "line\r\n" stays 6 bytes with no CR added.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / L"\u0141\u00f3d\u017a.log"), 6u) << "binary: no CR added";

    EXPECT_FALSE(openFile(dir.file("missing.txt"), "rb"));
    EXPECT_FALSE(openFile(dir.path(), "ab")) << "a folder is not a file";
    // An empty File reports failure when closed.
    EXPECT_FALSE(closeFile(File()));
}

}  // namespace
}  // namespace fernshade
