// settings.txt of any length and content: read, then written back as the program does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "settings/settings_record.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

// Each input is written as the settings file in a scratch folder and read. It is then written the
// way the program saves and read once more, with a check after every step.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path path = fuzz::scratch().root() / "doc" / "settings.txt";
    fuzz::writeFile(path, content);

    SettingsRecord record{};
    fuzz::check(readSettingsRecord(path, record), "an existing file can be read");
    fuzz::check(fuzz::readFile(path) == content, "reading writes nothing");
    // Only a file of exactly kSettingsRecordSize bytes is taken as a record. Encoding what was
    // read must give the input back byte for byte, so decoding and encoding agree on every field.
    if (size == kSettingsRecordSize) {
        const SettingsRecordBytes bytes = encodeSettingsRecord(record);
        fuzz::check(std::equal(bytes.begin(), bytes.end(), data), "a record reads back to its own bytes");
    } else {
        fuzz::check(record == defaultSettingsRecord(), "any other length gives the defaults");
    }

    // The file is compared with recordToWrite(current), not with the record that was read, because
    // what the writer stores may differ from what it was given.
    Settings current;
    copyRecordFields(record, current);
    fuzz::check(writeSettingsRecord(path, current), "the record can be written");
    SettingsRecord again{};
    fuzz::check(readSettingsRecord(path, again), "the written file can be read");
    fuzz::check(std::filesystem::file_size(path) == kSettingsRecordSize, "the written file is one record");
    fuzz::check(again == recordToWrite(current), "the next start reads what was written");
    return 0;
}
