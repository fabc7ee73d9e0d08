// Paths, the few file operations the program's files need, and C stdio files
// opened by path.
//
// Windows builds use a small path and operations of our own: the C++ library's
// <filesystem> and its file streams bring the library's whole locale machinery
// into a static program, more than half of the shipped exe. Elsewhere they are
// the standard ones under the same names (fs::path is std::filesystem::path).
// Only what the program uses exists here; every operation reports failure
// through a std::error_code and never throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <filesystem>
#endif

namespace fernshade {

#ifdef _WIN32
namespace fs {

// A Windows path, kept in its wide form as Windows takes it. Narrow text is in
// the ANSI code page, like every path the program stores or shows.
class path {
public:
    using value_type = wchar_t;
    using string_type = std::wstring;

    path() = default;
    path(std::wstring native) : native_(std::move(native)) {}
    path(const wchar_t* native) : native_(native) {}
    path(const std::string& text);
    path(const char* text) : path(std::string(text)) {}
    // Any other path type that gives its wide form (a test's std::filesystem::path).
    template <class Other, class = decltype(std::wstring(std::declval<const Other&>().wstring()))>
    path(const Other& other) : native_(other.wstring()) {}

    const std::wstring& native() const { return native_; }
    const wchar_t* c_str() const { return native_.c_str(); }
    std::wstring wstring() const { return native_; }
    std::string string() const;  // unknown characters become '?'
    bool empty() const { return native_.empty(); }

    // Appends a name with one separator between; an absolute or drive path replaces.
    path& operator/=(const path& name);
    // Appends text as it is, without a separator ("settings.txt" += ".new").
    path& operator+=(const std::string& text) { return *this += path(text).native_; }
    path& operator+=(const std::wstring& text) {
        native_ += text;
        return *this;
    }
    friend path operator/(path base, const path& name) { return base /= name; }
    friend bool operator==(const path& a, const path& b) { return a.native_ == b.native_; }

private:
    std::wstring native_;
};

bool exists(const path& p, std::error_code& ec);
bool is_directory(const path& p, std::error_code& ec);
std::uintmax_t file_size(const path& p, std::error_code& ec);
void resize_file(const path& p, std::uintmax_t size, std::error_code& ec);
// Replaces an existing file at `to`.
void rename(const path& from, const path& to, std::error_code& ec);
bool remove(const path& p, std::error_code& ec);
bool create_directories(const path& p, std::error_code& ec);

}  // namespace fs
#else
namespace fs = std::filesystem;
#endif

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen by path (wide on Windows, so any name opens); `mode` as fopen's.
// Nothing on failure.
File openFile(const fs::path& path, const char* mode);

// The whole file as bytes, or nothing when it cannot be opened or read
// (a folder is not a readable file) or holds more than `limit` bytes: a reader
// gives its file a limit far above any real one, so that a file gone wrong
// (gigabytes of it) is that reader's error and not the end of the program.
std::optional<std::string> readWholeFile(const fs::path& path,
                                         std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max());

// Closes the file and tells whether every write reached it.
inline bool closeFile(File file) {
    if (!file) return false;
    const bool written = std::ferror(file.get()) == 0;
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace fernshade
