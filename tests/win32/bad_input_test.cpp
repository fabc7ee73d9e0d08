// The rows of BAD_INPUT.md that only Windows can decide: pictures and sounds
// that are not what they claim, and a lock command that names nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lockscreen/win32/picture.h"
#include "lockscreen/win32/side_actions.h"
#include "settings/settings.h"

namespace fernshade::win32 {
namespace {

// GetTempPathA ends the folder with a backslash, so the name can be appended directly; if the call
// fails, the buffer stays empty and the bare name is a relative path.
std::string tempFile(const char* name) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The file is truncated so that a leftover file of an earlier run is fully replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The file is read whole in binary mode, so its bytes come back unchanged; a missing file
    // gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of the given size without writing its bytes one by one.
bool makeFileOfSize(const std::string& path, LONGLONG size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = size;
    // Moving the pointer past the end and calling SetEndOfFile extends the file to the size
    // without writing its contents; if either call fails, the result is false, and the handle is
    // closed in both cases.
    const bool done = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
}

TEST(BadInputWindows, APictureThatIsTruncatedNotAPictureOrTooLargeLeavesThePlainCover) {
    ComApartment com;
    // A hidden popup window that serves only as the picture control's parent; it is never shown.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    Picture picture;
    ASSERT_TRUE(picture.create(parent));

    const std::string good = std::string(FERNSHADE_TEST_DIST) + "/fernshade.jpg";
    const std::string jpeg = readBytes(good);
    ASSERT_GT(jpeg.size(), 1000u);
    ASSERT_TRUE(picture.load(good).has_value()) << "the program's own picture loads";

    const std::string truncated = tempFile("fernshade-truncated.jpg");
    writeBytes(truncated, jpeg.substr(0, 300));
    const std::string notAPicture = tempFile("fernshade-not-a-picture.jpg");
    writeBytes(notAPicture, "This is a letter, not a picture.\r\n");
    const std::string empty = tempFile("fernshade-empty.jpg");
    writeBytes(empty, "");
    const std::string tooLarge = tempFile("fernshade-too-large.bmp");
    // One byte over the picture's size limit.
    ASSERT_TRUE(makeFileOfSize(tooLarge, static_cast<LONGLONG>(Picture::kMaxFileBytes) + 1));

    for (const std::string& path : {truncated, notAPicture, empty, tooLarge}) {
        SCOPED_TRACE(path);
        // The good picture is loaded before each bad one, so a false hasPicture shows that the
        // failed load dropped the earlier picture rather than keeping it.
        ASSERT_TRUE(picture.load(good).has_value());
        EXPECT_FALSE(picture.load(path).has_value());
        EXPECT_FALSE(picture.hasPicture()) << "no picture of an earlier lock lingers";
    }
    // The truncated copy still holds its original 300 bytes, so loading did not alter the file.
    EXPECT_EQ(readBytes(truncated), jpeg.substr(0, 300)) << "the user's file is only read";

    for (const std::string& path : {truncated, notAPicture, empty, tooLarge}) DeleteFileA(path.c_str());
    DestroyWindow(parent);
}

TEST(BadInputWindows, ASoundThatIsNotASoundAndALockCommandThatDoesNotExistChangeNothing) {
    const std::string notASound = tempFile("fernshade-not-a-sound.wav");
    writeBytes(notASound, "RIFF but not really a sound");
    Settings settings;
    settings.PlaySound = 1;
    settings.SoundPath = notASound;
    SideActions actions(settings);
    actions.playActionSound();  // silent; the lock goes on

    // The shell's result is 32 or less when it fails, so a value above 32 would mean the missing
    // program was started.
    const auto missing = ExecuteFile("C:\\no such folder\\lock-command.exe", "");
    ASSERT_TRUE(missing.has_value());
    EXPECT_LE(*missing, 32) << "the shell refuses it";
    // The whole command line, arguments included, is handed over; nothing is expected of it beyond
    // returning.
    actions.executeFile("C:\\no such folder\\lock-command.exe --with arguments");
    // The sound file keeps its bytes: playing it did not rewrite it.
    EXPECT_EQ(readBytes(notASound), "RIFF but not really a sound");
    DeleteFileA(notASound.c_str());
}

}  // namespace
}  // namespace fernshade::win32
