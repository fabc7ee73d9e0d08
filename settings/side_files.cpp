#include "settings/side_files.h"

#include <system_error>

#include "platform/file_system.h"
#include "settings/text_lines.h"

namespace fernshade {

std::string sideFileText(std::string_view content) {
    return std::string(trimSpaces(firstLineAtCR(content)));
}

std::string readSideFile(const DataFolder& folder, SideFile file) {
    const fs::path path = folder.sideFilePath(file);
    std::error_code ec;
    if (fs::is_directory(path, ec)) return {};
    const File in = openFile(path, "rb");
    if (!in) return {};
    // Only the first line matters, so stop at its CR instead of reading the rest.
    std::string line;
    for (int c; (c = std::getc(in.get())) != EOF && c != '\r';) {
        if (line.size() == kSideFileLineLimit) return {};
        line += static_cast<char>(c);
    }
    if (std::ferror(in.get())) return {};
    return sideFileText(line);
}

bool writeSideFile(const DataFolder& folder, SideFile file, std::string_view text) {
    const fs::path path = folder.sideFilePath(file);
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    // Written beside and then moved into place: a write that fails half way
    // (a full disk) leaves the setting that was there.
    std::string line(text);
    line += "\r\n";
    return replaceFileContent(path, line);
}

}  // namespace fernshade
