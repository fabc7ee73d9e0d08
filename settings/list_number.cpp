/*
 * Turns the text of a settings drop-down list into a rounded, clamped 32-bit number, and formats
 * numbers and the phone count the way the lists and labels show them.
 */
#include "settings/list_number.h"

#include <limits>

namespace fernshade {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Works in one pass. It skips blanks, reads a sign and then the whole digits, keeping them in 64
// bits. It reduces the fraction to its first digit plus a flag for any later non-zero digit. Then
// it rounds, applies the sign and clamps to the 32-bit range.
std::int32_t readListNumber(std::string_view text) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i])) ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Whole part, held just past the 32-bit range so it cannot overflow.
    constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t whole = 0;
    // The loop skips blanks after every digit, so " 1 2" reads as 12.
    for (skipBlanks(); i < text.size() && isDigit(text[i]); skipBlanks()) {
        whole = whole * 10 + (text[i] - '0');
        // Saturating at max+2 keeps the value out of range even after rounding, and once negated
        // it clamps to min. "-2147483648" stays exact and returns min.
        if (whole > kBeyond) whole = kBeyond;
        ++i;
    }
    // Fraction: only whether it is below, at or above one half matters.
    int firstFractionDigit = 0;
    bool moreAfterFirst = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        bool first = true;
        for (skipBlanks(); i < text.size() && isDigit(text[i]); skipBlanks()) {
            if (first) {
                firstFractionDigit = text[i] - '0';
                first = false;
            } else if (text[i] != '0') {
                moreAfterFirst = true;
            }
            ++i;
        }
    }
    const bool aboveHalf = firstFractionDigit > 5 || (firstFractionDigit == 5 && moreAfterFirst);
    const bool exactlyHalf = firstFractionDigit == 5 && !moreAfterFirst;
    // For example, "2.5" stays 2 because 2 is even. "3.5" gives 4, "2.51" gives 3, and "2.4" stays
    // 2.
    if (aboveHalf || (exactlyHalf && whole % 2 != 0)) ++whole;
    const std::int64_t value = negative ? -whole : whole;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::string numberWithLeadingSpace(std::int64_t value) {
    return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string phoneCountText(std::size_t phones) {
    if (phones == 0) return "No phone";
    if (phones == 1) return "1 phone selected";
    return " " + std::to_string(phones) + " phones selected";
}

}  // namespace fernshade
