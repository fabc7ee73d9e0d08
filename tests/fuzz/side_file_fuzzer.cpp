// A side file of any content: its setting, and that setting written and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/side_files.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

namespace {

// The setting a content stands for, worked out byte by byte apart from the code under
// test: the bytes before the first CR, without the spaces at either end.
std::string expectedSetting(std::string_view content) {
    std::string line;
    for (char c : content) {
        if (c == '\r') break;
        line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::size_t leading = 0;
    while (leading < line.size() && line[leading] == ' ') ++leading;
    return line.substr(leading);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const DataFolder folder(fuzz::scratch().root());
    fuzz::writeFile(folder.sideFilePath(SideFile::Sound), content);

    const std::string text = readSideFile(folder, SideFile::Sound);
    fuzz::check(text == expectedSetting(content), "the file reads as its content");
    fuzz::check(text.find('\r') == std::string::npos, "the setting is one line");
    fuzz::check(text.empty() || (text.front() != ' ' && text.back() != ' '), "the setting is trimmed");
    fuzz::check(content.find(text) != std::string_view::npos, "the setting is taken from the file as it is");

    fuzz::check(writeSideFile(folder, SideFile::Sound, text), "the setting can be written");
    fuzz::check(fuzz::readFile(folder.sideFilePath(SideFile::Sound)) == text + "\r\n", "one line, CR LF");
    fuzz::check(readSideFile(folder, SideFile::Sound) == text, "the setting survives a write");
    return 0;
}
