// PasswordCrypto from Windows' own CNG: PBKDF2 over HMAC-SHA256 and the system's
// preferred random number generator.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include "security/password_store.h"

namespace fernshade {

// Owns one CNG algorithm provider.
class UniqueAlgorithmProvider {
public:
    UniqueAlgorithmProvider() noexcept = default;
    explicit UniqueAlgorithmProvider(BCRYPT_ALG_HANDLE handle) noexcept : handle_(handle) {}
    ~UniqueAlgorithmProvider() {
        if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
    }
    UniqueAlgorithmProvider(const UniqueAlgorithmProvider&) = delete;
    UniqueAlgorithmProvider& operator=(const UniqueAlgorithmProvider&) = delete;

    BCRYPT_ALG_HANDLE get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class CngPasswordCrypto final : public PasswordCrypto {
public:
    // The provider is opened once; if that fails, every call gives nullopt.
    CngPasswordCrypto();

    std::optional<std::vector<std::uint8_t>> deriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                                                       std::uint32_t iterations, std::size_t length) override;
    std::optional<std::vector<std::uint8_t>> randomBytes(std::size_t count) override;

private:
    UniqueAlgorithmProvider hmacSha256_;
};

}  // namespace fernshade
