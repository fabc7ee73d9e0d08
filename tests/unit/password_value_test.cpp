/*
 * Tests the free functions behind stored password values, each called directly with no shared
 * state. They format and parse the dollar-separated text of iterations, salt and hash, whose
 * bounds the tests probe. They decode the old complemented form, classify a stored string as
 * Empty, Safe, Legacy or Corrupt, and compare byte strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/password_value.h"

namespace fernshade {
namespace {

// Byte-wise complement plus the two-byte terminator, as in the store tests.
std::string legacyEncode(std::string_view plain) {
    std::string stored;
    for (char c : plain) stored += static_cast<char>(255 - static_cast<unsigned char>(c));
    return stored + "\xF2\xF5";
}

// 32 hex digits, so 16 salt bytes.
const std::string kSalt16 = "000102030405060708090a0b0c0d0e0f";
// 64 hex digits, so 32 hash bytes.
const std::string kHash32 = "f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7";

TEST(PasswordValueTest, FormatsAndParsesTheSafeForm) {
    // The final 0xff salt byte shows that bytes print as two lowercase digits. The 32 hash bytes
    // of 0xab become 64 characters.
    PasswordHash value{100000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xff}, std::vector<std::uint8_t>(32, 0xab)};
    const std::string text = formatPasswordValue(value);
    std::string hashHex;
    for (int i = 0; i < 32; ++i) hashHex += "ab";
    EXPECT_EQ(text, "pbkdf2-sha256$100000$000102030405060708090a0b0c0d0eff$" + hashHex);
    EXPECT_EQ(parsePasswordValue(text), value);

    // Uppercase hex is accepted. The 16 digits give an 8-byte salt, the smallest that parses.
    std::optional<PasswordHash> upper = parsePasswordValue("pbkdf2-sha256$1$ABCDEF0123456789$" + kHash32);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->iterations, 1u);
    EXPECT_EQ(upper->salt, (std::vector<std::uint8_t>{0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}));
}

TEST(PasswordValueTest, RejectsMalformedValues) {
    const std::string good = "pbkdf2-sha256$1000$" + kSalt16 + "$" + kHash32;
    ASSERT_TRUE(parsePasswordValue(good));
    // Taken together, these fix the accepted shape: exactly four fields, the lowercase scheme
    // name, and iterations from 1 to 10000000 written in plain decimal with no sign or leading
    // zero. The salt must be 8 to 64 bytes and the hash 16 to 64 bytes, in even-length hex with
    // nothing trailing.
    const std::vector<std::string> bad = {
        "",
        "pbkdf2-sha256",
        "pbkdf2-sha256$",
        "pbkdf2-sha256$1000$" + kSalt16,
        "pbkdf2-sha256$1000$" + kSalt16 + "$",
        "pbkdf2-sha1$1000$" + kSalt16 + "$" + kHash32,
        "PBKDF2-SHA256$1000$" + kSalt16 + "$" + kHash32,
        " pbkdf2-sha256$1000$" + kSalt16 + "$" + kHash32,
        good + "$",
        good + "$00",
        good + " ",
        good + "0",                                                        // odd hex
        "pbkdf2-sha256$0$" + kSalt16 + "$" + kHash32,                      // no work
        "pbkdf2-sha256$01000$" + kSalt16 + "$" + kHash32,                  // two spellings
        "pbkdf2-sha256$+1000$" + kSalt16 + "$" + kHash32,
        "pbkdf2-sha256$-1$" + kSalt16 + "$" + kHash32,
        "pbkdf2-sha256$10000001$" + kSalt16 + "$" + kHash32,               // would stall a check
        "pbkdf2-sha256$99999999999999999999$" + kSalt16 + "$" + kHash32,   // overflows 64 bits
        "pbkdf2-sha256$$" + kSalt16 + "$" + kHash32,
        "pbkdf2-sha256$1000$00010203040506$" + kHash32,                    // 7-byte salt
        "pbkdf2-sha256$1000$" + std::string(130, '0') + "$" + kHash32,     // 65-byte salt
        "pbkdf2-sha256$1000$" + kSalt16 + "$" + std::string(30, '0'),      // 15-byte hash
        "pbkdf2-sha256$1000$" + kSalt16 + "$" + std::string(130, '0'),     // 65-byte hash
        "pbkdf2-sha256$1000$" + kSalt16 + "$" + kHash32.substr(2) + "zz",
        "pbkdf2-sha256$1000$0g0102030405060708$" + kHash32,
        std::string("pbkdf2-sha256$1000$") + kSalt16 + "$" + kHash32.substr(2) + std::string("\0\0", 2),
    };
    for (const std::string& text : bad) EXPECT_FALSE(parsePasswordValue(text)) << text;
}

TEST(PasswordValueTest, AcceptsTheBoundsItself) {
    // The upper iteration bound is taken together with the smallest salt (8 bytes) and hash (16
    // bytes).
    EXPECT_TRUE(parsePasswordValue("pbkdf2-sha256$10000000$0001020304050607$" + std::string(32, '0')));
    // One iteration, with a 64-byte salt and hash; uppercase hex is accepted in the hash too.
    EXPECT_TRUE(parsePasswordValue("pbkdf2-sha256$1$" + std::string(128, 'f') + "$" + std::string(128, 'F')));
}

TEST(PasswordValueTest, DecodesTheOldComplementedForm) {
    EXPECT_EQ(decodeLegacyPassword("\x9E\x9D\x9C\xF2\xF5"), "abc");
    // Whatever follows the complemented line break was never part of the password.
    EXPECT_EQ(decodeLegacyPassword("\x9E\xF2\xF5\x9D\x9C"), "a");
    EXPECT_EQ(decodeLegacyPassword("\xF2\xF5"), "");
    // A stored 0xFF is a zero byte of the old plain text.
    EXPECT_EQ(decodeLegacyPassword("\x9E\xFF\x9D\xF2\xF5"), std::string("a\0b", 3));
}

TEST(PasswordValueTest, ClassifiesStoredValues) {
    const std::string safe = "pbkdf2-sha256$1000$" + kSalt16 + "$" + kHash32;
    EXPECT_EQ(classifyStoredValue("").form, StoredForm::Empty);
    EXPECT_EQ(classifyStoredValue(safe).form, StoredForm::Safe);
    EXPECT_EQ(classifyStoredValue(safe).hash, parsePasswordValue(safe));

    // Round trip through the old form gives back each plain text exactly, the empty one included.
    for (const std::string plain : {"abc", "", "tulip", "\x01\x80\xFE", "pbkdf2-sha256$1$00$00"}) {
        StoredPassword legacy = classifyStoredValue(legacyEncode(plain));
        EXPECT_EQ(legacy.form, StoredForm::Legacy) << plain;
        EXPECT_EQ(legacy.legacyPlain, plain);
    }
    // Neither form: the old form always ends in 0xF2 0xF5, the safe form parses.
    for (const std::string text : {"tulip", "pbkdf2-sha256$1000$", "\x9E\x9D\x9C", " "}) {
        EXPECT_EQ(classifyStoredValue(text).form, StoredForm::Corrupt) << text;
    }
}

TEST(PasswordValueTest, ComparesBytesExactly) {
    // Lengths are passed explicitly where a zero byte is inside, so the comparison covers every
    // byte. Differing lengths never match.
    EXPECT_TRUE(constantTimeEquals(std::string_view(""), std::string_view("")));
    EXPECT_TRUE(constantTimeEquals(std::string_view("Tulip\xF2"), std::string_view("Tulip\xF2")));
    EXPECT_FALSE(constantTimeEquals(std::string_view("tulip"), std::string_view("Tulip")));
    EXPECT_FALSE(constantTimeEquals(std::string_view("tulip"), std::string_view("tulips")));
    EXPECT_FALSE(constantTimeEquals(std::string_view("tulip"), std::string_view("")));
    EXPECT_FALSE(constantTimeEquals(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

}  // namespace
}  // namespace fernshade
