// The side files: one line of free text each (sound file, the two command
// lines, the background picture), ANSI bytes ended by CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/data_folder.h"

namespace fernshade {

// The setting a side file's content stands for: its first line (up to the
// first CR; a lone LF stays in the line) with the blanks at both ends removed.
std::string sideFileText(std::string_view content);

// Far above any real path or command line; a first line longer than this is
// read as a file that cannot be read.
inline constexpr std::size_t kSideFileLineLimit = 64 * 1024;

// The stored text, or "" when the file is missing, empty or unreadable, or its
// first line is longer than kSideFileLineLimit. Never fails.
std::string readSideFile(const DataFolder& folder, SideFile file);

// Replaces the side file with `text` followed by CR LF (so "" leaves two
// bytes). A CR inside `text` would end the setting there when it is read back.
// Returns false when the file cannot be written.
[[nodiscard]] bool writeSideFile(const DataFolder& folder, SideFile file, std::string_view text);

}  // namespace fernshade
