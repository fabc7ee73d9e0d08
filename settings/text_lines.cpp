/*
 * Byte-level text helpers shared by the settings files: splitting and cutting lines at CR,
 * trimming blanks, ASCII upper-casing and comparison without a locale, and the
 * write-beside-then-rename that replaces a file's content.
 */
#include "settings/text_lines.h"

#include <system_error>

#include "platform/file_system.h"

namespace fernshade {

std::vector<std::string> splitLinesAtCR(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop ends at the end of the input, so "a\r\n" yields one line and no empty line after
    // it.
    while (start < bytes.size()) {
        const std::size_t cr = bytes.find('\r', start);
        if (cr == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, cr - start));
        start = cr + 1;
        // Only an LF right after the CR is skipped: "a\r\nb" gives "a" and "b", while "a\rb\n"
        // gives "a" and "b\n".
        if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

std::string_view firstLineAtCR(std::string_view bytes) {
    // Without a CR, find returns npos, and substr(0, npos) keeps the whole input.
    return bytes.substr(0, bytes.find('\r'));
}

std::string_view trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // An empty text or one made only of blanks gives an empty view.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

static char upperByte(char c) {
    // Only the bytes 'a' to 'z' change, so ANSI bytes above 0x7F stay as they are in both helpers
    // below.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upperByte(c);
    return upper;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperByte(a[i]) != upperByte(b[i])) return false;
    return true;
}

bool replaceFileContent(const fs::path& path, std::string_view bytes) {
    {
        // Renaming over a file would also replace one the user made read-only;
        // a file that cannot be written in place is not replaced either.
        std::error_code ec;
        if (fs::exists(path, ec)) {
            // Opening for append writes nothing but fails on a file that cannot be written, and
            // then the old content is kept.
            if (!openFile(path, "ab")) return false;
        }
    }
    fs::path scratch = path;
    // The full name plus ".new", so "x.txt" uses "x.txt.new" in the same folder.
    scratch += ".new";
    {
        File out = openFile(scratch, "wb");
        if (!out) return false;
        const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
        if (!closeFile(std::move(out)) || !wrote) {
            std::error_code ignored;
            fs::remove(scratch, ignored);
            return false;
        }
    }
    std::error_code ec;
    // fs::rename replaces an existing target. On failure the scratch file is removed and the old
    // file stays as it was.
    fs::rename(scratch, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(scratch, ignored);
        return false;
    }
    return true;
}

}  // namespace fernshade
