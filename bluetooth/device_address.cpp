/*
 * Parses and formats 48-bit device addresses. The parser uses the text's length to decide whether
 * separators are expected, then shifts each hex digit into the value four bits at a time. The
 * formatter writes the low six bytes back out, high byte first.
 */
#include "bluetooth/device_address.h"

namespace fernshade {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint64_t> parseDeviceAddress(std::string_view text) {
    constexpr std::size_t kDigits = 12;
    char separator = 0;
    // 17 characters means 12 digits plus 5 separators. The kind is taken from index 2 and then
    // required at every index where i % 3 == 2 (2, 5, 8, 11, 14).
    if (text.size() == kDigits + 5) {
        separator = text[2];
        if (separator != ':' && separator != '-') return std::nullopt;
    } else if (text.size() != kDigits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (separator && i % 3 == 2) {
            if (text[i] != separator) return std::nullopt;
            continue;
        }
        const int digit = hexValue(text[i]);
        if (digit < 0) return std::nullopt;
        // For example, "0A" gives 0x0, then 0x0A.
        value = value << 4 | static_cast<std::uint64_t>(digit);
        ++digits;
    }
    if (digits != kDigits) return std::nullopt;
    return value;
}

std::string formatDeviceAddress(std::uint64_t address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(17);
    for (int byte = 5; byte >= 0; --byte) {
        // Byte 5 covers bits 40–47, so any bits above the 48th never reach the text.
        const auto value = static_cast<unsigned>(address >> (byte * 8)) & 0xFFu;
        if (byte != 5) text += ':';
        text += kHex[value >> 4];
        text += kHex[value & 0xFu];
    }
    return text;
}

}  // namespace fernshade
