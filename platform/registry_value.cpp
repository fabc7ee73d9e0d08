/*
 * Turns the registry port's names and values into what a read or write uses. Hive names and type
 * letters match regardless of ASCII letter case, and values become 16-bit integers, truth values
 * or text. The integer and truth conversions read text through one strict decimal reader. Text it
 * refuses, or a number outside the 16-bit range, gives nothing.
 */
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/registry_port.h"

namespace fernshade {
namespace {

// Folds only ASCII a to z to upper case and compares every other byte exactly, so "hkcu" matches
// "HKCU".
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Plain decimal text: optional sign, digits, optional fraction. No exponent, no
// hex, no thousands separators: what the settings code actually writes.
std::optional<double> parseDecimal(std::string_view text) {
    text = trimBlanks(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point has no digits and is refused. The scan above let through only a sign,
    // digits and one point, so strtod reads the whole text.
    if (digits == 0 || digits > 40) return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

std::optional<RegHive> regHiveFromName(std::string_view name) {
    struct Entry {
        std::string_view name;
        RegHive hive;
    };
    static constexpr Entry kHives[] = {
        {"HKCU", RegHive::CurrentUser},   {"HKLM", RegHive::LocalMachine}, {"HKU", RegHive::Users},
        {"HKCC", RegHive::CurrentConfig}, {"HKDD", RegHive::DynData},      {"HKCR", RegHive::ClassesRoot},
    };
    for (const Entry& entry : kHives) {
        if (equalsIgnoreCase(name, entry.name)) return entry.hive;
    }
    return std::nullopt;
}

std::optional<RegType> regTypeFromLetter(std::string_view letter) {
    if (equalsIgnoreCase(letter, "S")) return RegType::String;
    if (equalsIgnoreCase(letter, "D")) return RegType::Dword;
    if (equalsIgnoreCase(letter, "B")) return RegType::Binary;
    return std::nullopt;
}

std::optional<std::int16_t> regValueAsInt16(const RegValue& value) {
    double number = 0;
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        number = *integer;
    } else {
        std::optional<double> parsed = parseDecimal(std::get<std::string>(value));
        if (!parsed) return std::nullopt;
        // Halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4. An integer holder is
        // used as it is.
        number = std::nearbyint(*parsed);  // default rounding mode: halves to even
    }
    // The range check follows the rounding. "32767.4" rounds to 32767 and fits, while "32767.5"
    // rounds to 32768 and is refused, as is an integer 40000.
    if (number < std::numeric_limits<std::int16_t>::min() || number > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(number);
}

std::optional<bool> regValueAsTruth(const RegValue& value) {
    if (const auto* integer = std::get_if<std::int32_t>(&value)) return *integer != 0;
    std::string_view text = trimBlanks(std::get<std::string>(value));
    // The words are tried on the trimmed text before any number, so " TRUE " is true. Otherwise
    // "0.0" is false and "-1" is true.
    if (equalsIgnoreCase(text, "True")) return true;
    if (equalsIgnoreCase(text, "False")) return false;
    std::optional<double> parsed = parseDecimal(text);
    if (!parsed) return std::nullopt;
    return *parsed != 0;
}

std::string regValueAsText(const RegValue& value) {
    if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
    return std::get<std::string>(value);
}

}  // namespace fernshade
