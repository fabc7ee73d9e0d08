/*
 * Checks deriveKey against fixed PBKDF2-HMAC-SHA256 inputs, comparing each result as lowercase
 * hex. Zero iterations or zero length must give an empty result. Two 16-byte randomBytes draws
 * must differ, and asking for zero bytes gives an empty vector.
 */
#include <gtest/gtest.h>

#include <string>

#include "security/win32/cng_password_crypto.h"

namespace fernshade {
namespace {

// Each byte becomes two lowercase digits, high nibble first: for 0xAB, b >> 4 is 10, giving 'a',
// and b & 15 is 11, giving 'b'.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Views the string's bytes without copying, so it is valid only while the string lives. size()
// counts embedded NULs, so "sa\0lt" gives 5 bytes.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 section 11 and the widely used
// RFC 6070-style set for SHA-256), plus an empty password.
TEST(CngPasswordCryptoTest, MatchesPublishedPbkdf2HmacSha256Vectors) {
    // Password and salt are std::string so the entry with embedded NULs keeps all 9 and 5 bytes; a
    // plain C string would stop at the first NUL.
    struct Vector {
        std::string password;
        std::string salt;
        std::uint32_t iterations;
        std::size_t length;
        const char* expected;
    };
    const Vector vectors[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"", "salt", 1, 32, "f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7"},
    };
    CngPasswordCrypto crypto;
    for (const Vector& v : vectors) {
        std::optional<std::vector<std::uint8_t>> key =
            crypto.deriveKey(v.password, bytesOf(v.salt), v.iterations, v.length);
        // The password and iteration count in the message tell which entry failed.
        ASSERT_TRUE(key) << v.password << " " << v.iterations;
        EXPECT_EQ(hex(*key), v.expected) << v.password << " " << v.iterations;
    }
}

TEST(CngPasswordCryptoTest, RefusesWorkItCannotDo) {
    CngPasswordCrypto crypto;
    const std::string salt = "saltsalt";
    EXPECT_FALSE(crypto.deriveKey("x", bytesOf(salt), 0, 32));
    EXPECT_FALSE(crypto.deriveKey("x", bytesOf(salt), 1, 0));
}

TEST(CngPasswordCryptoTest, RandomBytesAreFreshEachTime) {
    CngPasswordCrypto crypto;
    std::optional<std::vector<std::uint8_t>> first = crypto.randomBytes(16);
    std::optional<std::vector<std::uint8_t>> second = crypto.randomBytes(16);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 16u);
    // Two 16-byte draws match by chance with probability 2^-128, so equality means the bytes were
    // not fresh.
    EXPECT_NE(*first, *second);
    // This compares equal only if the optional holds a value, so zero bytes must give a present
    // empty vector, not an empty optional.
    EXPECT_EQ(crypto.randomBytes(0), std::vector<std::uint8_t>{});
}

}  // namespace
}  // namespace fernshade
