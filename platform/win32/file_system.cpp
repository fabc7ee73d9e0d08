/*
 * Gives a small path type and a few filesystem calls on top of the Win32 wide-character API. A
 * path keeps its text as a wide string in native_, and conversion to and from narrow text goes
 * through the ANSI code page. The query and change functions report through an error_code, and
 * most of them share attributesOf for the first look at a name. exists and remove treat "not
 * found" codes as an answer and clear the error, while is_directory keeps them. openFile widens
 * the mode text and hands the _wfopen result to File.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <string_view>

namespace fernshade {

namespace fs {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\x", "/x", "C:..." : a name like that is not appended but replaces.
bool isRooted(const std::wstring& p) {
    // A second character of ':' counts as rooted, so a drive-relative name such as "C:x" also
    // replaces the whole path rather than being appended.
    return (!p.empty() && isSeparator(p.front())) || (p.size() >= 2 && p[1] == L':');
}

std::error_code lastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

bool isNotFound(DWORD error) {
    // The codes that mean the name leads nowhere; any other code, such as access denied, stays an
    // error for the caller.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

// The file's attributes; INVALID_FILE_ATTRIBUTES when there is none or it cannot be looked at.
DWORD attributesOf(const path& p, std::error_code& ec) {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        ec = lastError();
    } else {
        ec.clear();
    }
    return attributes;
}

}  // namespace

path::path(const std::string& text) {
    if (text.empty()) return;
    // The first call only measures; on failure it returns 0, which leaves the path empty. The
    // explicit length means no terminating zero is counted or written.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    native_.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), native_.data(), length);
}

std::string path::string() const {
    if (native_.empty()) return {};
    // No best fit: a look-alike letter could name another file, a '?' names none.
    const int wide = static_cast<int>(native_.size());
    // Same two-pass pattern as the constructor: measure, size the string, then fill it.
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, native_.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, native_.data(), wide, text.data(), length, nullptr, nullptr);
    return text;
}

path& path::operator/=(const path& name) {
    if (isRooted(name.native_)) {
        native_ = name.native_;
        return *this;
    }
    // A backslash is added unless the base is empty, already ends in a separator, or is a bare
    // drive: "C:" /= "a" gives "C:a", while "C:\d" /= "a" gives "C:\d\a".
    if (!native_.empty() && !isSeparator(native_.back()) && !(native_.size() == 2 && native_[1] == L':')) {
        native_ += L'\\';
    }
    native_ += name.native_;
    return *this;
}

bool exists(const path& p, std::error_code& ec) {
    if (attributesOf(p, ec) != INVALID_FILE_ATTRIBUTES) return true;
    // Not there is an answer, not an error.
    if (isNotFound(static_cast<DWORD>(ec.value()))) ec.clear();
    return false;
}

bool is_directory(const path& p, std::error_code& ec) {
    const DWORD attributes = attributesOf(p, ec);
    // Unlike exists, a missing name leaves its error in ec.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uintmax_t file_size(const path& p, std::error_code& ec) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &data)) {
        ec = lastError();
        // On failure the size is the all-ones value, with the reason in ec.
        return static_cast<std::uintmax_t>(-1);
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return static_cast<std::uintmax_t>(-1);
    }
    ec.clear();
    // The two 32-bit halves are joined into one 64-bit size.
    return (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void resize_file(const path& p, std::uintmax_t size, std::error_code& ec) {
    // Sharing all access lets the resize go ahead while other handles have the file open.
    HANDLE file = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ec = lastError();
        return;
    }
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the file pointer to the new size and ending the file there both shrinks and grows it.
    if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)) {
        ec.clear();
    } else {
        ec = lastError();
    }
    CloseHandle(file);
}

void rename(const path& from, const path& to, std::error_code& ec) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ec.clear();
    } else {
        ec = lastError();
    }
}

bool remove(const path& p, std::error_code& ec) {
    const DWORD attributes = attributesOf(p, ec);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (isNotFound(static_cast<DWORD>(ec.value()))) ec.clear();
        return false;
    }
    // The attribute picks the call; RemoveDirectoryW fails on a folder that still holds entries.
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(p.c_str()) : DeleteFileW(p.c_str());
    if (!removed) {
        ec = lastError();
        return false;
    }
    // ec was already cleared by attributesOf when the name was found.
    return true;
}

bool create_directories(const path& p, std::error_code& ec) {
    if (is_directory(p, ec)) return false;
    // Each folder on the way, from the top; those that exist already refuse,
    // which is fine: only the last one decides.
    const std::wstring& full = p.native();
    // Each prefix ending at a separator is created in turn, skipping doubled separators and the
    // one after "C:": for "C:\a\b" that creates "C:\a", then the last call below creates "C:\a\b".
    // Errors on the way are ignored.
    for (std::size_t i = 1; i < full.size(); ++i) {
        if (isSeparator(full[i]) && !isSeparator(full[i - 1]) && full[i - 1] != L':') {
            CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
        }
    }
    const bool created = CreateDirectoryW(full.c_str(), nullptr) != FALSE;
    if (created) {
        ec.clear();
        return true;
    }
    // The failure is kept before is_directory runs, since that call sets the last error again.
    const std::error_code failure = lastError();
    // When the folder exists after all, for instance made by another thread, the result is false
    // with ec cleared.
    if (!is_directory(p, ec)) ec = failure;
    return false;
}

}  // namespace fs

File openFile(const fs::path& path, const char* mode) {
    std::wstring wideMode;
    // Each mode byte becomes one wide character, which keeps its meaning only for ASCII mode
    // letters.
    for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return File(_wfopen(path.c_str(), wideMode.c_str()));
}

}  // namespace fernshade
