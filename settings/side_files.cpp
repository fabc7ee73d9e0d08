#include "settings/side_files.h"

#include <fstream>
#include <system_error>

#include "settings/text_lines.h"

namespace fernshade {

std::string sideFileText(std::string_view content) {
    return std::string(trimSpaces(firstLineAtCR(content)));
}

std::string readSideFile(const DataFolder& folder, SideFile file) {
    const std::filesystem::path path = folder.sideFilePath(file);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Only the first line matters, so stop at its CR instead of reading the rest.
    std::string line;
    std::getline(in, line, '\r');
    if (in.bad()) return {};
    return sideFileText(line);
}

bool writeSideFile(const DataFolder& folder, SideFile file, std::string_view text) {
    const std::filesystem::path path = folder.sideFilePath(file);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.write("\r\n", 2);
    out.close();
    return static_cast<bool>(out);
}

}  // namespace fernshade
