#include "platform/file_system.h"

namespace fernshade {

// The Windows path, operations and openFile live in win32/file_system.cpp.
#ifndef _WIN32
File openFile(const fs::path& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }
#endif

std::optional<std::string> readWholeFile(const fs::path& path, std::uintmax_t limit) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::nullopt;
    // Too large is known before a byte is read; the count below also holds
    // for a file that grows while it is read.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > limit) return std::nullopt;
    const File in = openFile(path, "rb");
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) {
        if (got > limit - bytes.size()) return std::nullopt;
        bytes.append(buffer, got);
    }
    if (std::ferror(in.get())) return std::nullopt;
    return bytes;
}

}  // namespace fernshade
