/*
 * Tests the registry module's regRootKey, regReadValue and regWriteValue against a scratch HKCU
 * key, and the same calls against an INI profile file in a temporary folder. Tests either write
 * through the module and check the raw value with getRawValue, or plant raw values with
 * setRawValue and check what the module reads. The type is given as a letter in any case, or as
 * RegType. A read that cannot yield the asked type returns the caller's default. A refused write
 * returns false and leaves the old value. WinRegistry is shown to reach the same values through
 * RegistryPort.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/win32/registry.h"
#include "tests/win32/stores/scratch_registry.h"

namespace fernshade {
namespace {

using testing::getRawValue;
using testing::RawRead;
using testing::ScratchKey;
using testing::setRawValue;

// Copies the int32's four bytes in memory order, which on Windows is the REG_DWORD layout: 1
// becomes 01 00 00 00.
std::string dwordBytes(std::int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads in binary mode so that CR LF pairs stay as written.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RegRootKeyTest, SelectsHivesByNameInAnyCaseAndExistingFilesAsProfiles) {
    struct Case {
        const char* name;
        HKEY key;
    };
    // Each abbreviation is matched in any case of its letters, and HKDD maps to HKEY_DYN_DATA.
    const Case hives[] = {
        {"HKCU", HKEY_CURRENT_USER}, {"hkcu", HKEY_CURRENT_USER},   {"HkLm", HKEY_LOCAL_MACHINE},
        {"HKU", HKEY_USERS},         {"hkcc", HKEY_CURRENT_CONFIG}, {"HKDD", HKEY_DYN_DATA},
        {"hKcR", HKEY_CLASSES_ROOT},
    };
    for (const Case& hive : hives) {
        RegRoot root = regRootKey(hive.name);
        EXPECT_EQ(root.kind, RegRootKind::Registry) << hive.name;
        EXPECT_EQ(root.key, hive.key) << hive.name;
    }

    TempFolder folder{"stores"};
    const std::filesystem::path file = folder.path() / "settings.ini";
    // Only an existing file counts as a profile. A full hive name, a partial abbreviation, empty
    // text, a folder or a missing file all give None.
    std::ofstream(file) << "[a]\r\n";
    EXPECT_EQ(regRootKey(file.string()).kind, RegRootKind::ProfileFile);
    for (const std::string& nothing : {std::string("HKEY_CURRENT_USER"), std::string("HKC"), std::string(""),
                                       folder.path().string(), (folder.path() / "missing.ini").string()}) {
        EXPECT_EQ(regRootKey(nothing).kind, RegRootKind::None) << nothing;
    }
}

TEST(RegistryTest, DwordWriteCreatesMissingKeysAndA4ByteValue) {
    ScratchKey scratch;
    const std::string path = scratch.path() + "\\Policies\\System";
    // Both levels below the scratch key do not exist yet, and the write creates them.
    ASSERT_TRUE(regWriteValue("HKCU", path, "DisableTaskMgr", "D", std::int32_t{1}));
    RawRead raw = getRawValue(path, "DisableTaskMgr");
    ASSERT_TRUE(raw.found);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(raw.bytes, dwordBytes(1));
    // The read, with a lower-case hive and type letter, returns the stored 1, not the default 7.
    EXPECT_EQ(regReadValue("hkcu", path, "DisableTaskMgr", "d", std::int32_t{7}), RegValue(std::int32_t{1}));
}

TEST(RegistryTest, DwordIsWrittenFromA16BitInteger) {
    ScratchKey scratch;
    struct Case {
        RegValue value;
        std::int32_t stored;
    };
    // A DWORD write accepts only the 16-bit range -32768 to 32767. Text is trimmed and rounded to
    // the nearest integer, with halves going to the even one: "2.5" gives 2, "3.5" gives 4, "-0.5"
    // gives 0 and "-12.7" gives -13.
    const Case fits[] = {
        {std::int32_t{0}, 0},          {std::int32_t{-1}, -1},    {std::int32_t{32767}, 32767},
        {std::int32_t{-32768}, -32768}, {std::string("2.5"), 2},  {std::string("3.5"), 4},
        {std::string(" 7 "), 7},        {std::string("-0.5"), 0}, {std::string("-12.7"), -13},
    };
    for (const Case& c : fits) {
        ASSERT_TRUE(regWriteValue("HKCU", scratch.path(), "n", RegType::Dword, c.value)) << regValueAsText(c.value);
        EXPECT_EQ(getRawValue(scratch.path(), "n").bytes, dwordBytes(c.stored)) << regValueAsText(c.value);
        // The default 99 never comes back, since every write here succeeded.
        EXPECT_EQ(regReadValue("HKCU", scratch.path(), "n", RegType::Dword, std::int32_t{99}), RegValue(c.stored));
    }
    // Values that do not fit write nothing; the old value stays.
    const RegValue outside[] = {std::int32_t{32768}, std::int32_t{-32769}, std::string("40000"), std::string("abc"),
                                std::string(""), std::string("1e3"), std::string("0x10")};
    for (const RegValue& value : outside) {
        EXPECT_FALSE(regWriteValue("HKCU", scratch.path(), "n", RegType::Dword, value)) << regValueAsText(value);
        // The last fit written was "-12.7", stored as -13. Each refused write, including the
        // exponent and hex forms, must leave -13 in place.
        EXPECT_EQ(getRawValue(scratch.path(), "n").bytes, dwordBytes(-13));
    }
}

TEST(RegistryTest, BinaryHoldsA2ByteTruthValue) {
    ScratchKey scratch;
    struct Case {
        RegValue value;
        const char* bytes;
        std::int32_t read;
    };
    // Any non-zero number or "True" is stored as two bytes FF FF and read back as -1. Zero, "0"
    // and "false" (in any case) are stored as 00 00 and read as 0.
    const Case cases[] = {
        {std::int32_t{-1}, "\xFF\xFF", -1},     {std::int32_t{1}, "\xFF\xFF", -1},
        {std::string("True"), "\xFF\xFF", -1},  {std::int32_t{0}, "\0\0", 0},
        {std::string("false"), "\0\0", 0},      {std::string("0"), "\0\0", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(regWriteValue("HKCU", scratch.path(), "b", "b", c.value)) << regValueAsText(c.value);
        RawRead raw = getRawValue(scratch.path(), "b");
        EXPECT_EQ(raw.type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(raw.bytes, std::string(c.bytes, 2)) << regValueAsText(c.value);
        EXPECT_EQ(regReadValue("HKCU", scratch.path(), "b", "B", std::int32_t{5}), RegValue(c.read));
    }
    // Text that is neither a number nor a truth word is refused.
    EXPECT_FALSE(regWriteValue("HKCU", scratch.path(), "b", "B", std::string("maybe")));
    // Any non-zero 2-byte value reads as true.
    const std::int16_t one = 1;
    ASSERT_TRUE(setRawValue(scratch.path(), "b", REG_BINARY, &one, 2));
    // A two-byte 1 written directly still reads as -1, because only zero is false.
    EXPECT_EQ(regReadValue("HKCU", scratch.path(), "b", "B", std::int32_t{5}), RegValue(std::int32_t{-1}));
}

TEST(RegistryTest, StringsRoundTripIncludingEmptyAndAnsiText) {
    ScratchKey scratch;
    // Empty text and bytes above 0x7F round-trip unchanged, each stored as REG_SZ with its NUL.
    for (const std::string text : {"1", "", "C:\\Program Files\\x.exe /q", "caf\xE9 \xA3"}) {
        ASSERT_TRUE(regWriteValue("HKCU", scratch.path(), "s", "S", text));
        RawRead raw = getRawValue(scratch.path(), "s");
        EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(raw.bytes, text + '\0');
        EXPECT_EQ(regReadValue("HKCU", scratch.path(), "s", "S", std::string("default")), RegValue(text));
    }
    // A number written as type S is stored as its decimal text.
    ASSERT_TRUE(regWriteValue("HKCU", scratch.path(), "s", "S", std::int32_t{5}));
    EXPECT_EQ(regReadValue("HKCU", scratch.path(), "s", "S", std::string()), RegValue(std::string("5")));
    // A missing value, or a missing key, gives the default.
    EXPECT_EQ(regReadValue("HKCU", scratch.path(), "missing", "S", std::string()), RegValue(std::string()));
    EXPECT_EQ(regReadValue("HKCU", scratch.path() + "\\nokey", "s", "S", std::string("d")), RegValue(std::string("d")));
}

TEST(RegistryTest, ValueOfAnotherTypeOrSizeReadsAsTheDefault) {
    ScratchKey scratch;
    const std::int32_t dword = 1;
    const std::int64_t qword = 1;
    const char text[] = "1";
    const std::int32_t fourBytes = -1;
    ASSERT_TRUE(setRawValue(scratch.path(), "sz", REG_SZ, text, sizeof text));
    ASSERT_TRUE(setRawValue(scratch.path(), "dword", REG_DWORD, &dword, 4));
    ASSERT_TRUE(setRawValue(scratch.path(), "qword", REG_QWORD, &qword, 8));
    ASSERT_TRUE(setRawValue(scratch.path(), "bin4", REG_BINARY, &fourBytes, 4));
    ASSERT_TRUE(setRawValue(scratch.path(), "bin2", REG_BINARY, &fourBytes, 2));
    ASSERT_TRUE(setRawValue(scratch.path(), "expand", REG_EXPAND_SZ, text, sizeof text));
    struct Case {
        const char* name;
        const char* letter;
        RegValue defaultValue;
    };
    const Case cases[] = {
        {"sz", "D", std::int32_t{42}},         {"dword", "S", std::string("d")}, {"dword", "B", std::int32_t{42}},
        {"qword", "D", std::int32_t{42}},      {"bin4", "B", std::int32_t{42}},  {"bin2", "D", std::int32_t{42}},
        {"expand", "S", std::string("d")},
    };
    for (const Case& c : cases) {
        // Each read asks for a different type from the one stored, or for the wrong size. A
        // four-byte binary is not a truth value, a two-byte binary is not a DWORD, and
        // REG_EXPAND_SZ is not S. All of these return the default.
        EXPECT_EQ(regReadValue("HKCU", scratch.path(), c.name, c.letter, c.defaultValue), c.defaultValue)
            << c.name << " as " << c.letter;
    }
}

TEST(RegistryTest, UnknownHiveOrTypeLetterDoesNothing) {
    ScratchKey scratch;
    EXPECT_FALSE(regWriteValue("HKXX", scratch.path(), "v", "S", std::string("x")));
    EXPECT_FALSE(regWriteValue("HKCU", scratch.path(), "v", "Q", std::string("x")));
    // The type must be one known letter; "Q" and the two-letter "SZ" are refused like an unknown
    // hive.
    EXPECT_FALSE(regWriteValue("HKCU", scratch.path(), "v", "SZ", std::string("x")));
    // None of the refused writes created the value.
    EXPECT_FALSE(getRawValue(scratch.path(), "v").found);
    ASSERT_TRUE(regWriteValue("HKCU", scratch.path(), "v", "S", std::string("x")));
    // An unknown letter gives the default even though the value exists, and so does an unknown
    // root.
    EXPECT_EQ(regReadValue("HKCU", scratch.path(), "v", "Q", std::string("d")), RegValue(std::string("d")));
    EXPECT_EQ(regReadValue("nowhere", scratch.path(), "v", "S", std::string("d")), RegValue(std::string("d")));
}

TEST(RegistryTest, PortGoesToTheSameRegistry) {
    ScratchKey scratch;
    WinRegistry registry;
    // Calls go through the base interface, so the test checks the virtual path and not the free
    // functions.
    RegistryPort& port = registry;
    ASSERT_TRUE(port.writeValue("HKCU", scratch.path(), "NoLogOff", RegType::Dword, std::int32_t{1}));
    EXPECT_EQ(getRawValue(scratch.path(), "NoLogOff").bytes, dwordBytes(1));
    EXPECT_EQ(port.readValue("HKCU", scratch.path(), "NoLogOff", RegType::Dword, std::int32_t{0}),
              RegValue(std::int32_t{1}));
}

class ProfileFileTest : public ::testing::Test {
protected:
    // Each test starts from a file holding one other section with CRLF line ends, so tests can
    // check that writes keep it.
    void SetUp() override { std::ofstream(file, std::ios::binary) << "[Other]\r\nkeep=this\r\n"; }

    TempFolder folder{"stores"};
    std::filesystem::path file = folder.path() / "fernshade.ini";
};

TEST_F(ProfileFileTest, StringEntriesAreWrittenAndReadBySectionAndName) {
    ASSERT_TRUE(regWriteValue(file.string(), "Main", "Sound", "S", std::string("ding.wav")));
    const std::string content = readFile(file);
    EXPECT_NE(content.find("[Main]"), std::string::npos) << content;
    EXPECT_NE(content.find("Sound=ding.wav"), std::string::npos) << content;
    EXPECT_NE(content.find("keep=this"), std::string::npos) << content;
    // The lower-case type letter is accepted, a missing name gives the default, and the section
    // already in the file reads as written.
    EXPECT_EQ(regReadValue(file.string(), "Main", "Sound", "s", std::string("d")), RegValue(std::string("ding.wav")));
    EXPECT_EQ(regReadValue(file.string(), "Main", "Missing", "S", std::string("d")), RegValue(std::string("d")));
    EXPECT_EQ(regReadValue(file.string(), "Other", "keep", "S", std::string()), RegValue(std::string("this")));
}

TEST_F(ProfileFileTest, OnlyStringsAndSingleLinesAreStored) {
    const std::string before = readFile(file);
    // Profile files store text only: D and B writes are refused, and so is text with a line break,
    // so the file stays byte for byte as before.
    EXPECT_FALSE(regWriteValue(file.string(), "Main", "n", "D", std::int32_t{1}));
    EXPECT_FALSE(regWriteValue(file.string(), "Main", "n", "B", std::int32_t{1}));
    EXPECT_FALSE(regWriteValue(file.string(), "Main", "n", "S", std::string("two\r\nlines")));
    EXPECT_EQ(readFile(file), before);
    // Reading as D from a profile gives the default even though "keep" exists.
    EXPECT_EQ(regReadValue(file.string(), "Other", "keep", "D", std::int32_t{3}), RegValue(std::int32_t{3}));
}

TEST_F(ProfileFileTest, ReadsAtMost254Characters) {
    const std::string longText(300, 'x');
    // All 300 characters are written, but a read returns only the first 254.
    ASSERT_TRUE(regWriteValue(file.string(), "Main", "Long", "S", longText));
    EXPECT_NE(readFile(file).find(longText), std::string::npos);
    EXPECT_EQ(regReadValue(file.string(), "Main", "Long", "S", std::string()), RegValue(std::string(254, 'x')));
}

TEST_F(ProfileFileTest, MissingFileIsNotCreated) {
    const std::filesystem::path missing = folder.path() / "missing.ini";
    // A write to a missing file fails without creating the file, and a read gives the default.
    EXPECT_FALSE(regWriteValue(missing.string(), "Main", "Sound", "S", std::string("x")));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(regReadValue(missing.string(), "Main", "Sound", "S", std::string("d")), RegValue(std::string("d")));
}

}  // namespace
}  // namespace fernshade
