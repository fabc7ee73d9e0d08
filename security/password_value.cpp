/*
 * Formats and parses the safe password text, recognises the old complemented form, and compares
 * bytes in time independent of where they differ. parsePasswordValue splits the text on '$' with
 * takeField and checks each field against the bounds in the header. classifyStoredValue tests
 * empty, then legacy, then safe, so a value holding the legacy marker byte is never parsed as
 * safe.
 */
#include "security/password_value.h"

#include "platform/hex_text.h"

namespace fernshade {
namespace {

constexpr char kSeparator = '$';
constexpr unsigned char kLegacyLineBreak = 0xF2;  // 255 - '\r'

// Decimal without sign or leading zeros, so every count has one spelling.
std::optional<std::uint32_t> parseIterations(std::string_view text) {
    // Eleven or more digits are rejected outright, and ten digits (at most 9,999,999,999) fit the
    // 64-bit accumulator without overflow; "0100" fails here for its leading zero.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // "0" passes the digit checks but fails the minimum of 1; "20000000" exceeds the maximum.
    if (number < kMinPasswordIterations || number > kMaxPasswordIterations) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// Splits off the text up to the next separator; nullopt when there is none.
std::optional<std::string_view> takeField(std::string_view& rest) {
    const std::size_t end = rest.find(kSeparator);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view field = rest.substr(0, end);
    // For "a$b$c" the field is "a" and rest becomes "b$c".
    rest.remove_prefix(end + 1);
    return field;
}

}  // namespace

std::string formatPasswordValue(const PasswordHash& value) {
    std::string text(kPasswordScheme);
    text += kSeparator;
    // std::to_string writes plain decimal with no sign or leading zeros, the one spelling
    // parseIterations accepts.
    text += std::to_string(value.iterations);
    text += kSeparator;
    appendHex(text, value.salt);
    text += kSeparator;
    appendHex(text, value.hash);
    return text;
}

std::optional<PasswordHash> parsePasswordValue(std::string_view text) {
    std::string_view rest = text;
    std::optional<std::string_view> scheme = takeField(rest);
    if (!scheme || *scheme != kPasswordScheme) return std::nullopt;
    std::optional<std::string_view> iterationsText = takeField(rest);
    std::optional<std::string_view> saltText = takeField(rest);
    // Fewer than three separators leave a field missing and fail here.
    if (!iterationsText || !saltText) return std::nullopt;
    // rest is the hash: hex only, so a further separator fails there.
    std::optional<std::uint32_t> iterations = parseIterations(*iterationsText);
    std::optional<std::vector<std::uint8_t>> salt = parseHex(*saltText, kMinSaltBytes, kMaxSaltBytes);
    // The hash is everything after the third separator, so a fourth '$' makes it invalid hex.
    std::optional<std::vector<std::uint8_t>> hash = parseHex(rest, kMinHashBytes, kMaxHashBytes);
    if (!iterations || !salt || !hash) return std::nullopt;
    return PasswordHash{*iterations, std::move(*salt), std::move(*hash)};
}

StoredPassword classifyStoredValue(std::string_view value) {
    if (value.empty()) return {};
    // Checked before the safe parse, since the safe form never holds this byte.
    if (value.find(static_cast<char>(kLegacyLineBreak)) != std::string_view::npos) {
        return {StoredForm::Legacy, {}, decodeLegacyPassword(value)};
    }
    if (std::optional<PasswordHash> hash = parsePasswordValue(value)) return {StoredForm::Safe, std::move(*hash), {}};
    return {StoredForm::Corrupt, {}, {}};
}

std::string decodeLegacyPassword(std::string_view stored) {
    std::string plain;
    plain.reserve(stored.size());
    for (char byte : stored) {
        // Each byte is complemented back: 190 becomes 65 ('A'), and 0xF2 becomes '\r'.
        const auto decoded = static_cast<char>(255 - static_cast<unsigned char>(byte));
        // Bytes after the first carriage return are dropped.
        if (decoded == '\r') break;
        plain += decoded;
    }
    return plain;
}

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Unequal lengths return at once, so timing depends on the lengths only.
    if (a.size() != b.size()) return false;
    // volatile keeps the compiler from ending the loop at the first difference.
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference = difference | static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    const auto* aBytes = reinterpret_cast<const std::uint8_t*>(a.data());
    const auto* bBytes = reinterpret_cast<const std::uint8_t*>(b.data());
    // The characters are viewed as unsigned bytes so both overloads share one comparison.
    return constantTimeEquals(std::span(aBytes, a.size()), std::span(bBytes, b.size()));
}

}  // namespace fernshade
