// The conversions a registry write applies to a value given as text: a number
// for "D", a truth value for "B". Any text gives an answer or a clear refusal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry_port.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const RegValue value{text};
    fuzz::check(regValueAsText(value) == text, "text is written as it is");

    const std::optional<std::int16_t> number = regValueAsInt16(value);
    if (number) {
        // Whatever was accepted is a plain decimal number: written and read again, it stays.
        const RegValue asText{std::to_string(*number)};
        fuzz::check(regValueAsInt16(asText) == number, "a number reads back as itself");
        fuzz::check(regValueAsTruth(value).has_value(), "a number is also a truth value");
        fuzz::check(regValueAsTruth(value).value_or(false) == (std::strtod(text.c_str(), nullptr) != 0),
                    "a number is true when it is not zero");
    }
    if (size >= 2) {
        const std::string_view letter(text.data(), 1);
        const std::optional<RegType> type = regTypeFromLetter(letter);
        fuzz::check(type.has_value() == (std::string_view("SDBsdb").find(letter[0]) != std::string_view::npos),
                    "the three letters in either case, nothing else");
    }
    const std::optional<RegHive> hive = regHiveFromName(text);
    fuzz::check(!hive || size <= 4, "only the short hive names");
    return 0;
}
