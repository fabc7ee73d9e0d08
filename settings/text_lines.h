// Byte-level helpers for the program's text files: ANSI bytes, lines ended by CR LF.
// Text is never converted; a byte is a character.
#pragma once

#include "platform/file_system.h"
#include <string>
#include <string_view>
#include <vector>

namespace fernshade {

// Lines as a sequential line reader sees them: a line ends at a CR, and an LF
// right after that CR belongs to the line end. A lone LF is an ordinary byte of
// the line. A final line without a line end counts; an empty input has no lines.
std::vector<std::string> splitLinesAtCR(std::string_view bytes);

// The first line only (same rules), without reading the rest.
std::string_view firstLineAtCR(std::string_view bytes);

// Removes blanks (0x20 only, not tabs) at both ends.
std::string_view trimSpaces(std::string_view text);

// ASCII letters a-z to A-Z; every other byte unchanged, so no locale is involved.
std::string upperAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Replaces the file's content with `bytes`. The new content goes to a scratch
// file beside it that is then renamed over the old one, so a failed write never
// leaves the old file half-overwritten. False on any failure.
bool replaceFileContent(const fs::path& path, std::string_view bytes);

}  // namespace fernshade
