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
    // Written beside and then moved into place: a write that fails half way
    // (a full disk) leaves the setting that was there.
    std::string line(text);
    line += "\r\n";
    return replaceFileContent(path, line);
}

}  // namespace fernshade
