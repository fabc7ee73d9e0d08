// The program's own files in a folder whose name the ANSI code page cannot
// spell (a Cyrillic user name on an English Windows), and system libraries
// that come from the system folder only, never from beside the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "lockscreen/background.h"
#include "lockscreen/win32/keyblock_library.h"
#include "lockscreen/win32/picture.h"
#include "ui/win32/html_help.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {
namespace {

// FERNSHADE_TEST_DIST in Windows' own spelling.
std::wstring distFile(const wchar_t* name) {
    std::wstring path = fs::path(std::string(FERNSHADE_TEST_DIST)).native() + L"\\" + name;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

bool codePageSpells(const std::wstring& text) {
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    return !usedDefault;
}

// A folder named with Ж (U+0416) in the temporary folder, holding copies of
// the program's hook library, picture and help file as Setup lays them out.
class ForeignFolder {
public:
    ForeignFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"fernshade \u0416 " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root_.c_str(), nullptr);
        CreateDirectoryW((root_ + L"\\dll").c_str(), nullptr);
        CreateDirectoryW((root_ + L"\\doc").c_str(), nullptr);
        for (const wchar_t* file : kFiles) copied_ &= CopyFileW(distFile(file).c_str(), (root_ + L"\\" + file).c_str(), FALSE) != FALSE;
    }
    ~ForeignFolder() {
        for (const wchar_t* file : kFiles) DeleteFileW((root_ + L"\\" + file).c_str());
        RemoveDirectoryW((root_ + L"\\dll").c_str());
        RemoveDirectoryW((root_ + L"\\doc").c_str());
        RemoveDirectoryW(root_.c_str());
    }
    fs::path path() const { return fs::path(root_); }
    bool complete() const { return copied_; }

private:
    static constexpr const wchar_t* kFiles[] = {L"dll\\keyblock.dll", L"fernshade.jpg", L"doc\\Help_Fernshade.chm"};
    std::wstring root_;
    bool copied_ = true;
};

TEST(ProgramPaths, TheProgramsOwnFilesAreFoundInAFolderTheCodePageCannotSpell) {
    ForeignFolder folder;
    ASSERT_TRUE(folder.complete()) << "the shipped files could not be copied";
    ASSERT_FALSE(codePageSpells(folder.path().native())) << "the code page spells the folder: nothing to show";
    // Its narrow spelling names nothing: the '?' that stands for the letter.
    EXPECT_EQ(GetFileAttributesA((folder.path().string() + "\\fernshade.jpg").c_str()), INVALID_FILE_ATTRIBUTES);

    KeyblockLibrary hooks;
    EXPECT_EQ(hooks.load(folder.path() / L"dll" / L"keyblock.dll"), KeyblockLibrary::LoadResult::Loaded);
    hooks.release();

    ComApartment com;
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    Picture picture;
    ASSERT_TRUE(picture.create(parent));
    EXPECT_TRUE(picture.load(backgroundPicturePath(0, folder.path(), "")).has_value()) << "the cover's picture";
    DestroyWindow(parent);

    const fs::path help = helpFilePath(folder.path(), "::/index.htm");
    EXPECT_EQ(help.native(), folder.path().native() + L"\\doc\\Help_Fernshade.chm::/index.htm");
    const std::wstring file = help.native().substr(0, help.native().find(L"::"));
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ProgramPaths, ALibraryBesideTheProgramIsNeverLoadedInPlaceOfASystemOne) {
    // A library dropped beside the program: any valid one does, here the hook library.
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring beside(self, length);
    beside.erase(beside.find_last_of(L"\\/") + 1);
    const std::wstring decoy = beside + L"fernshade-decoy.dll";
    ASSERT_TRUE(CopyFileW(distFile(L"dll\\keyblock.dll").c_str(), decoy.c_str(), FALSE));

    // Windows' own order finds it by its name alone; the program's does not.
    HMODULE found = LoadLibraryW(L"fernshade-decoy.dll");
    EXPECT_NE(found, nullptr) << "the decoy cannot be found at all: nothing to show";
    if (found) FreeLibrary(found);
    loadLibrariesFromSystemFolderOnly();
    found = LoadLibraryW(L"fernshade-decoy.dll");
    EXPECT_EQ(found, nullptr);
    if (found) FreeLibrary(found);
    DeleteFileW(decoy.c_str());

    // The libraries the program loads itself are named by their full path in the system folder.
    wchar_t system[MAX_PATH] = {};
    const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    for (const wchar_t* name : {L"hhctrl.ocx", L"bthprops.cpl", L"winmm.dll", L"windowscodecs.dll"}) {
        const fs::path path = systemFile(name);
        EXPECT_EQ(path.native(), std::wstring(system, systemLength) + L"\\" + name);
        HMODULE library = LoadLibraryW(path.c_str());
        EXPECT_NE(library, nullptr) << path.string();
        if (library) FreeLibrary(library);
    }
}

}  // namespace
}  // namespace fernshade::win32
