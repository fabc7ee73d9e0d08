#include "platform/file_system.h"

namespace fernshade {

// The Windows path, operations and openFile live in win32/file_system.cpp.
#ifndef _WIN32
File openFile(const fs::path& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }
#endif

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::nullopt;
    const File in = openFile(path, "rb");
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) bytes.append(buffer, got);
    if (std::ferror(in.get())) return std::nullopt;
    return bytes;
}

}  // namespace fernshade
