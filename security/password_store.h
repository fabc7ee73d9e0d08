// The program's one password, kept in the per-user settings store in safe form.
// The plain text exists only while the user's typed text is being checked or
// saved; in memory the store holds the salted hash it was loaded with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine_ports.h"
#include "platform/user_settings_port.h"
#include "security/password_value.h"

namespace fernshade {

// PBKDF2-HMAC-SHA256 and a source of random salt, from the platform's own
// cryptography. nullopt: the provider failed.
class PasswordCrypto {
public:
    virtual ~PasswordCrypto() = default;
    virtual std::optional<std::vector<std::uint8_t>> deriveKey(std::string_view password,
                                                               std::span<const std::uint8_t> salt,
                                                               std::uint32_t iterations, std::size_t length) = 0;
    virtual std::optional<std::vector<std::uint8_t>> randomBytes(std::size_t count) = 0;
};

// Tells the user that the stored password could not be read.
class PasswordAlertPort {
public:
    virtual ~PasswordAlertPort() = default;
    virtual void showMessage(const std::string& text) = 0;
};

inline constexpr std::string_view kUnreadablePasswordMessage = "Fernshade! Is unable to read the user password!";
inline constexpr std::string_view kBuiltInFallbackPassword = "tulip";

// Cost of a new hash. One check runs on the user-interface thread: 0.17-0.23 s
// under Wine (32-bit) on a loaded build machine, about 0.05 s with a native
// SHA-256. Stored values keep the count they were made with.
inline constexpr std::uint32_t kPasswordIterations = 100'000;
inline constexpr std::size_t kPasswordSaltBytes = 16;
inline constexpr std::size_t kPasswordHashBytes = 32;

struct PasswordStoreLocation {
    std::string application = "Fernshade";
    std::string section = "1";
    std::string key = "inquiry";
    // Same format as key; replaces the built-in "tulip" when set.
    std::string fallbackKey = "fallback";
};

enum class PasswordLoad {
    Stored,      // the safe form was read
    Legacy,      // the old form was read (and rewritten in safe form when possible)
    Missing,     // nothing stored: the fallback password applies
    Unreadable,  // the value could not be read or was corrupt: message, then the fallback
};

class PasswordStore final : public PasswordCheckPort {
public:
    PasswordStore(UserSettingsPort& settings, PasswordCrypto& crypto, PasswordAlertPort& alert,
                  PasswordStoreLocation location = {});

    // At start. Before it, no typed text is the password.
    PasswordLoad load();

    // What a failed write leaves in force.
    enum class OnWriteFailure {
        UseNewPassword,   // the new password holds until the program ends (first run: the user must get in)
        KeepOldPassword,  // nothing changes (a change the user can simply try again)
    };

    // Stores newPassword in safe form and checks against it from now on. Returns
    // false when it could not be stored; when only the write failed, the stored
    // value is untouched and `onWriteFailure` says which password holds; when the
    // hash could not be made, nothing changes.
    bool save(const std::string& newPassword, OnWriteFailure onWriteFailure = OnWriteFailure::UseNewPassword);

    // Exact, case-sensitive comparison of the typed text with the password.
    bool isUserPassword(const std::string& typed) override;

    // The fallback password ("tulip" or the stored fallback) is in use.
    bool usesFallback() const { return usesFallback_; }

private:
    // The password to check against: nothing yet, a known text (the built-in
    // fallback, or an old value when no hash could be made), or a hash.
    using Verifier = std::variant<std::monostate, std::string, PasswordHash>;

    std::optional<PasswordHash> makeHash(std::string_view password);
    Verifier fallbackVerifier();

    UserSettingsPort& settings_;
    PasswordCrypto& crypto_;
    PasswordAlertPort& alert_;
    PasswordStoreLocation location_;
    Verifier verifier_;
    bool usesFallback_ = false;
};

}  // namespace fernshade
