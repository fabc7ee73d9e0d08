/*
 * Tests the password store end to end against the per-user registry settings and CNG, with each
 * test under a scratch application name that is removed afterwards. The fixture builds one store
 * over WinUserSettings, CngPasswordCrypto and a recording alert. nextStartAccepts builds a second
 * store over the same location to stand for a later start of the program. storedBytes and storeRaw
 * read and write the "inquiry" value of section "1" directly. This lets a test inspect what save
 * wrote, or plant old and broken values before load. Alerts are collected so that a test can tell
 * whether the user was warned.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "platform/win32/user_settings.h"
#include "security/password_store.h"
#include "security/win32/cng_password_crypto.h"
#include "tests/win32/stores/scratch_registry.h"

namespace fernshade {
namespace {

using testing::getRawValue;
using testing::ScratchApplication;
using testing::setRawValue;

// Keeps each alert text in order instead of showing it, so tests can compare the count and the
// exact wording.
class RecordingAlert final : public PasswordAlertPort {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The whole store over the real registry and CNG, in an application name of its own.
class WindowsPasswordStoreTest : public ::testing::Test {
protected:
    PasswordStoreLocation location() const {
        PasswordStoreLocation where;
        where.application = app.name();
        return where;
    }
    // The raw bytes include the NUL that ends the REG_SZ text, and callers strip it before
    // parsing.
    std::string storedBytes() const { return getRawValue(app.sectionPath("1"), "inquiry").bytes; }
    void storeRaw(const std::string& bytes) {
        // The size counts the terminating NUL, as a text value in the registry carries it.
        ASSERT_TRUE(setRawValue(app.sectionPath("1"), "inquiry", REG_SZ, bytes.c_str(),
                                static_cast<DWORD>(bytes.size() + 1)));
    }
    // What the next start of the program sees.
    bool nextStartAccepts(const std::string& typed, PasswordLoad expected = PasswordLoad::Stored) {
        PasswordStore next(settings, crypto, alert, location());
        EXPECT_EQ(next.load(), expected);
        return next.isUserPassword(typed);
    }

    ScratchApplication app;
    WinUserSettings settings;
    CngPasswordCrypto crypto;
    RecordingAlert alert;
    // Declared after app and the ports, so in member order they already exist when location()
    // reads the scratch name.
    PasswordStore store{settings, crypto, alert, location()};
};

TEST_F(WindowsPasswordStoreTest, SavedPasswordIsAHashInTheRegistryAndHoldsAfterRestart) {
    // With nothing stored, load reports Missing and the store accepts "tulip".
    EXPECT_EQ(store.load(), PasswordLoad::Missing);
    EXPECT_TRUE(store.isUserPassword("tulip"));
    ASSERT_TRUE(store.save("Open Sesame"));

    const std::string stored = storedBytes();
    // Using rfind at position 0 is a prefix test: the saved text must start with the scheme and an
    // iteration count of 100000.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$100000$", 0), 0u) << stored;
    // Drops the trailing NUL before parsing; the parsed salt must be 16 bytes and the hash 32.
    std::optional<PasswordHash> parsed = parsePasswordValue(stored.substr(0, stored.size() - 1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->salt.size(), 16u);
    EXPECT_EQ(parsed->hash.size(), 32u);

    EXPECT_TRUE(nextStartAccepts("Open Sesame"));
    // The check is case-sensitive, and once a password is saved "tulip" is no longer accepted.
    EXPECT_FALSE(nextStartAccepts("open sesame"));
    EXPECT_FALSE(nextStartAccepts("tulip"));
    EXPECT_TRUE(alert.messages.empty());
}

TEST_F(WindowsPasswordStoreTest, OddPasswordsSurviveTheRegistry) {
    // Covers an empty password, bytes above 0x7F and a 5000-byte text; the failing check with "!"
    // appended shows that a password longer than the saved one is not accepted.
    for (const std::string& password :
         {std::string(), std::string("\xF2"), std::string("\xFF\xF2\xF5"), std::string(5000, 'p')}) {
        ASSERT_TRUE(store.save(password));
        EXPECT_TRUE(nextStartAccepts(password)) << password.size();
        EXPECT_FALSE(nextStartAccepts(password + "!"));
    }
}

TEST_F(WindowsPasswordStoreTest, OldComplementedValueIsReadAndReplaced) {
    storeRaw("\x9E\x9D\x9C\xF2\xF5");  // "abc" as the old program stored it
    EXPECT_EQ(store.load(), PasswordLoad::Legacy);
    EXPECT_TRUE(store.isUserPassword("abc"));
    EXPECT_FALSE(store.isUserPassword("tulip"));
    // After the load and the checks, the old value has been rewritten as a hash, and a later start
    // still accepts "abc" without warning.
    EXPECT_EQ(storedBytes().rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_TRUE(nextStartAccepts("abc"));
    EXPECT_TRUE(alert.messages.empty());
}

TEST_F(WindowsPasswordStoreTest, UnreadableValueWarnsAndFallsBack) {
    // The prefix alone is not enough: fields that fail to parse give Unreadable rather than
    // Legacy, one warning, and the fallback to "tulip".
    storeRaw("pbkdf2-sha256$100000$nothex$nothex");
    EXPECT_EQ(store.load(), PasswordLoad::Unreadable);
    EXPECT_EQ(alert.messages, std::vector<std::string>{"Fernshade! Is unable to read the user password!"});
    EXPECT_TRUE(store.isUserPassword("tulip"));

    const DWORD number = 1;
    // A DWORD in place of the text is unreadable too, and each load warns again, so there are two
    // messages in all.
    ASSERT_TRUE(setRawValue(app.sectionPath("1"), "inquiry", REG_DWORD, &number, sizeof number));
    EXPECT_EQ(store.load(), PasswordLoad::Unreadable);
    EXPECT_EQ(alert.messages.size(), 2u);
    EXPECT_TRUE(store.isUserPassword("tulip"));
}

TEST_F(WindowsPasswordStoreTest, FallbackValueReplacesTulip) {
    ASSERT_TRUE(store.save("daisy"));
    const std::string value = storedBytes();
    // The stored bytes already end in NUL, so the size needs no +1; the hash of "daisy" then lives
    // only under "fallback" once "inquiry" is deleted.
    ASSERT_TRUE(setRawValue(app.sectionPath("1"), "fallback", REG_SZ, value.data(), static_cast<DWORD>(value.size())));
    RegDeleteKeyValueA(HKEY_CURRENT_USER, app.sectionPath("1").c_str(), "inquiry");

    // Load still reports Missing for "inquiry", yet the check accepts the fallback's password in
    // place of "tulip".
    EXPECT_EQ(store.load(), PasswordLoad::Missing);
    EXPECT_TRUE(store.isUserPassword("daisy"));
    EXPECT_FALSE(store.isUserPassword("tulip"));
}

// The cost of one check, printed for the record: it runs on the user-interface
// thread while the cover waits for Enter.
TEST_F(WindowsPasswordStoreTest, ReportsTheCostOfOneCheck) {
    ASSERT_TRUE(store.save("measure me"));
    constexpr int kChecks = 5;
    int accepted = 0;
    const auto start = std::chrono::steady_clock::now();
    // Odd i checks the right password and even i a wrong one, so of 5 checks only i = 1 and 3
    // accept, matching 5 / 2 = 2 in integer division.
    for (int i = 0; i < kChecks; ++i) accepted += store.isUserPassword(i % 2 ? "measure me" : "wrong") ? 1 : 0;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(accepted, kChecks / 2);
    const double milliseconds = std::chrono::duration<double, std::milli>(elapsed).count() / kChecks;
    std::cout << "one password check (" << kPasswordIterations << " iterations): " << milliseconds << " ms\n";
    // The cast truncates the average to whole milliseconds in the test report: for example, 80.9
    // is recorded as 80.
    RecordProperty("check_ms", static_cast<int>(milliseconds));
}

}  // namespace
}  // namespace fernshade
