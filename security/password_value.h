// The stored password value: its safe form (a salted PBKDF2-HMAC-SHA256 hash,
// self-describing so that algorithm and cost can change later) and the old
// complemented form, which is still read so that an upgrade keeps the password.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernshade {

inline constexpr std::string_view kPasswordScheme = "pbkdf2-sha256";

// Bounds a stored value must keep. The iteration bound keeps a planted value
// from stalling the lock screen for minutes on one check.
inline constexpr std::uint32_t kMinPasswordIterations = 1;
inline constexpr std::uint32_t kMaxPasswordIterations = 10'000'000;
inline constexpr std::size_t kMinSaltBytes = 8;
inline constexpr std::size_t kMaxSaltBytes = 64;
inline constexpr std::size_t kMinHashBytes = 16;
inline constexpr std::size_t kMaxHashBytes = 64;

struct PasswordHash {
    std::uint32_t iterations = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;

    bool operator==(const PasswordHash&) const = default;
};

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", decimal iterations, lowercase hex.
std::string formatPasswordValue(const PasswordHash& value);
// Accepts exactly that shape within the bounds above (hex digits in either case);
// anything else is nullopt.
std::optional<PasswordHash> parsePasswordValue(std::string_view text);

enum class StoredForm {
    Empty,    // nothing stored: the fallback applies, silently
    Safe,     // a well-formed safe form
    Legacy,   // the old complemented form, decoded
    Corrupt,  // anything else
};

struct StoredPassword {
    StoredForm form = StoredForm::Empty;
    PasswordHash hash;        // Safe
    std::string legacyPlain;  // Legacy
};

// The safe form is plain ASCII, so a value holding the byte 0xF2 (a complemented
// carriage return, which every old value ends with) is the old form.
StoredPassword classifyStoredValue(std::string_view value);

// The old form: every byte complemented, then the text before the first carriage return.
std::string decodeLegacyPassword(std::string_view stored);

// Compares in time that depends only on the lengths, not on where the bytes differ.
bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace fernshade
