/*
 * Implements PasswordCrypto with Windows CNG. One HMAC-SHA256 provider handle is opened at
 * construction and used by every deriveKey call; random bytes come from the system-preferred
 * generator. Each method reports failure as nullopt instead of throwing.
 */
#include "security/win32/cng_password_crypto.h"

#include <limits>

namespace fernshade {
namespace {

// NTSTATUS success and informational codes are non-negative; errors are negative.
bool succeeded(NTSTATUS status) { return status >= 0; }

BCRYPT_ALG_HANDLE openHmacSha256() {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr,
                                               BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        // A failed open leaves the handle null, and deriveKey then refuses every call.
        return nullptr;
    }
    return handle;
}

// CNG takes ULONG lengths; any larger size would be cut short by the casts below, so such sizes
// are rejected first.
constexpr std::size_t kMaxCngBytes = std::numeric_limits<ULONG>::max();

}  // namespace

CngPasswordCrypto::CngPasswordCrypto() : hmacSha256_(openHmacSha256()) {}

std::optional<std::vector<std::uint8_t>> CngPasswordCrypto::deriveKey(std::string_view password,
                                                                      std::span<const std::uint8_t> salt,
                                                                      std::uint32_t iterations, std::size_t length) {
    // A missing provider, zero iterations or a zero length gives nullopt before CNG is called.
    if (!hmacSha256_ || iterations == 0 || length == 0) return std::nullopt;
    if (password.size() > kMaxCngBytes || salt.size() > kMaxCngBytes || length > kMaxCngBytes) return std::nullopt;
    std::vector<std::uint8_t> key(length);
    // CNG wants writable pointers for input it only reads. An empty password
    // still gets a valid pointer: some versions refuse a null one.
    static UCHAR emptyInput = 0;
    auto* passwordBytes = password.empty() ? &emptyInput
                                           : reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
    auto* saltBytes = salt.empty() ? &emptyInput : const_cast<PUCHAR>(salt.data());
    const NTSTATUS status =
        BCryptDeriveKeyPBKDF2(hmacSha256_.get(), passwordBytes, static_cast<ULONG>(password.size()), saltBytes,
                              static_cast<ULONG>(salt.size()), iterations, key.data(), static_cast<ULONG>(length), 0);
    if (!succeeded(status)) return std::nullopt;
    return key;
}

std::optional<std::vector<std::uint8_t>> CngPasswordCrypto::randomBytes(std::size_t count) {
    if (count > kMaxCngBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    // A zero count returns an empty vector without calling CNG.
    if (count == 0) return bytes;
    // With this flag no algorithm handle is needed, hence the nullptr.
    if (!succeeded(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(count),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace fernshade
