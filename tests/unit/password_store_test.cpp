/*
 * Tests PasswordStore's load, save and check cycle against in-memory fakes of its three ports: a
 * keyed mixer for key derivation and random bytes, a settings map keyed by (application, section,
 * key), and a recorder of alert messages. Each test drives the store built in the fixture. A
 * second store over the same settings stands for the next program start, so persistence is judged
 * by what that store loads and accepts. The fakes carry failure switches and counters that tests
 * flip or read, to show that a failing step leaves the stored value and the in-memory password
 * consistent.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "security/password_store.h"

namespace fernshade {
namespace {

// Not a key derivation: a quick keyed mix that tells every input apart, so the
// store's logic can be tested without the platform's cryptography.
class FakeCrypto final : public PasswordCrypto {
public:
    // Mixes in the password's length and bytes, then the salt's length and bytes, then the
    // iteration count, and emits one byte per output position after mixing in that position's
    // index. Prefixing the lengths keeps password "ab" with salt "c" apart from "a" with "bc". The
    // result is deterministic, so a restarted store recomputes the same key from the stored salt
    // and cost.
    std::optional<std::vector<std::uint8_t>> deriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                                                       std::uint32_t iterations, std::size_t length) override {
        // Recorded before the failure check, so a failed derivation still shows which cost was
        // asked for.
        iterationsAsked.push_back(iterations);
        if (failDerive) return std::nullopt;
        std::uint64_t state = 0xcbf29ce484222325ULL;
        auto mix = [&state](std::uint64_t byte) { state = (state ^ byte) * 0x100000001b3ULL; };
        mix(password.size());
        for (char c : password) mix(static_cast<unsigned char>(c));
        mix(salt.size());
        for (std::uint8_t b : salt) mix(b);
        // Mixing in the count makes a different cost give a different key, so a check only matches
        // if it uses the stored count.
        mix(iterations);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < length; ++i) {
            mix(i);
            out.push_back(static_cast<std::uint8_t>(state >> 56));
        }
        return out;
    }
    // Every call continues one counter, wrapping modulo 256 in each byte. A first request for n
    // bytes yields 1..n and the next yields n+1..2n, so two saves never get the same salt.
    std::optional<std::vector<std::uint8_t>> randomBytes(std::size_t count) override {
        if (failRandom) return std::nullopt;
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(++counter));
        return out;
    }

    bool failDerive = false;
    bool failRandom = false;
    std::vector<std::uint32_t> iterationsAsked;

private:
    std::uint32_t counter = 0;
};

// A name in unreadable wins over any stored value. An absent name reads as Missing. Writes are
// counted even when they fail.
class MemorySettings final : public UserSettingsPort {
public:
    using Name = std::tuple<std::string, std::string, std::string>;

    SettingRead getSetting(std::string_view application, std::string_view section, std::string_view key) override {
        const Name name{application, section, key};
        if (unreadable.count(name)) return {SettingStatus::Unreadable, {}};
        auto found = values.find(name);
        if (found == values.end()) return {SettingStatus::Missing, {}};
        return {SettingStatus::Found, found->second};
    }
    bool saveSetting(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view value) override {
        // Counted before the failure check, so a test can assert that no write was even attempted.
        ++writes;
        if (failWrites) return false;
        values[Name{application, section, key}] = std::string(value);
        return true;
    }

    // operator[] inserts an empty value when the name is absent, so merely reading through this
    // creates the entry.
    std::string& inquiry() { return values[Name{"Fernshade", "1", "inquiry"}]; }
    bool hasInquiry() const { return values.count(Name{"Fernshade", "1", "inquiry"}) != 0; }

    std::map<Name, std::string> values;
    std::set<Name> unreadable;
    bool failWrites = false;
    int writes = 0;
};

class RecordingAlert final : public PasswordAlertPort {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Produces the old stored form: each byte becomes 255 minus itself, then the two-byte terminator
// follows. For example, "\x01" gives FE F2 F5.
std::string legacyEncode(std::string_view plain) {
    std::string stored;
    for (char c : plain) stored += static_cast<char>(255 - static_cast<unsigned char>(c));
    return stored + "\xF2\xF5";
}

class PasswordStoreTest : public ::testing::Test {
protected:
    // A second store over the same settings: what the next start of the program sees.
    bool nextStartAccepts(const std::string& typed, PasswordLoad expectedLoad = PasswordLoad::Stored) {
        PasswordStore next(settings, crypto, alert);
        EXPECT_EQ(next.load(), expectedLoad);
        return next.isUserPassword(typed);
    }

    MemorySettings settings;
    FakeCrypto crypto;
    RecordingAlert alert;
    // Declared after its three ports, so they are constructed before the store and destroyed after
    // it.
    PasswordStore store{settings, crypto, alert};
};

TEST_F(PasswordStoreTest, NothingStoredGivesTheBuiltInPasswordSilently) {
    // The first pass has no entry at all, and the second has an entry holding an empty value. Both
    // must load as Missing, reusing the same store.
    for (bool storedEmpty : {false, true}) {
        if (storedEmpty) settings.inquiry() = "";
        EXPECT_EQ(store.load(), PasswordLoad::Missing);
        EXPECT_TRUE(store.usesFallback());
        EXPECT_TRUE(store.isUserPassword("tulip"));
        EXPECT_FALSE(store.isUserPassword("Tulip"));
        EXPECT_FALSE(store.isUserPassword("tulip "));
        // The built-in password matches exactly; case, trailing space and empty input all fail.
        EXPECT_FALSE(store.isUserPassword(""));
    }
    EXPECT_TRUE(alert.messages.empty());
    // Falling back never writes the built-in password into the settings.
    EXPECT_EQ(settings.writes, 0);
}

TEST_F(PasswordStoreTest, UnreadableOrCorruptValueWarnsAndFallsBackWithoutTouchingIt) {
    // Covers text in no known form, non-hex salt and hash, old-form bytes lacking the terminator,
    // and a zero iteration count.
    const std::vector<std::string> corrupt = {"garbage", "pbkdf2-sha256$1000$zz$zz", "\x9E\x9D\x9C",
                                              "pbkdf2-sha256$0$000102030405060708$00000000000000000000000000000000"};
    for (const std::string& value : corrupt) {
        settings.inquiry() = value;
        alert.messages.clear();
        EXPECT_EQ(store.load(), PasswordLoad::Unreadable) << value;
        EXPECT_EQ(alert.messages, std::vector<std::string>{"Fernshade! Is unable to read the user password!"});
        EXPECT_TRUE(store.isUserPassword("tulip"));
        // The unreadable value is left exactly as found, not repaired or replaced.
        EXPECT_EQ(settings.inquiry(), value);
    }
    // A name whose read fails must take the same path as a corrupt value, including one alert.
    settings.unreadable.insert({"Fernshade", "1", "inquiry"});
    alert.messages.clear();
    EXPECT_EQ(store.load(), PasswordLoad::Unreadable);
    EXPECT_EQ(alert.messages.size(), 1u);
    EXPECT_TRUE(store.isUserPassword("tulip"));
    EXPECT_EQ(settings.writes, 0);
}

TEST_F(PasswordStoreTest, SavedPasswordIsStoredHashedAndHoldsAfterRestart) {
    store.load();
    ASSERT_TRUE(store.save("Secret1"));
    EXPECT_FALSE(store.usesFallback());
    EXPECT_TRUE(store.isUserPassword("Secret1"));
    EXPECT_FALSE(store.isUserPassword("tulip"));

    const std::string stored = settings.inquiry();
    // The plain password must not appear anywhere in what is stored.
    EXPECT_EQ(stored.find("Secret1"), std::string::npos);
    std::optional<PasswordHash> parsed = parsePasswordValue(stored);
    ASSERT_TRUE(parsed) << stored;
    EXPECT_EQ(parsed->iterations, kPasswordIterations);
    EXPECT_EQ(parsed->salt.size(), kPasswordSaltBytes);
    EXPECT_EQ(parsed->hash.size(), kPasswordHashBytes);

    EXPECT_TRUE(nextStartAccepts("Secret1"));
    EXPECT_FALSE(nextStartAccepts("secret1"));
    EXPECT_FALSE(nextStartAccepts("tulip"));
    EXPECT_TRUE(alert.messages.empty());
}

TEST_F(PasswordStoreTest, AnyPasswordSurvivesASaveAndARestart) {
    // Includes bytes of the old terminator, an embedded terminator, CR LF, an embedded zero byte,
    // a 100000-byte string and the built-in password. A line-based or zero-terminated form would
    // mangle any of these.
    const std::vector<std::string> passwords = {
        "",      "\xF2", "\xFF", "a\xF2\xF5z", "\r\n", std::string("nul\0inside", 10), std::string(100000, 'x'),
        "tulip",
    };
    for (const std::string& password : passwords) {
        ASSERT_TRUE(store.save(password));
        EXPECT_TRUE(nextStartAccepts(password)) << password.size();
        // A one-byte extension and a one-byte truncation are both rejected, so matching is on the
        // full value.
        EXPECT_FALSE(nextStartAccepts(password + "x"));
        if (!password.empty()) {
            EXPECT_FALSE(nextStartAccepts(password.substr(0, password.size() - 1)));
        }
    }
}

TEST_F(PasswordStoreTest, EverySaveTakesAFreshSalt) {
    ASSERT_TRUE(store.save("same"));
    const std::string first = settings.inquiry();
    ASSERT_TRUE(store.save("same"));
    EXPECT_NE(settings.inquiry(), first);
    // The parsed salts are compared, not just the texts, so the difference comes from fresh random
    // bytes.
    EXPECT_NE(parsePasswordValue(settings.inquiry())->salt, parsePasswordValue(first)->salt);
}

TEST_F(PasswordStoreTest, OldComplementedValueIsAcceptedAndReplacedBySafeForm) {
    for (const std::string password : {"abc", "", "\x01\x0A\xFE"}) {
        settings.inquiry() = legacyEncode(password);
        // Loading the old form reports Legacy and rewrites the setting into the parsed form, which
        // a new store then verifies.
        EXPECT_EQ(store.load(), PasswordLoad::Legacy);
        EXPECT_TRUE(store.isUserPassword(password));
        EXPECT_FALSE(store.isUserPassword("tulip"));
        ASSERT_TRUE(parsePasswordValue(settings.inquiry())) << "not upgraded";
        EXPECT_TRUE(nextStartAccepts(password));
    }
    // The example of the old program: "abc" as 9E 9D 9C F2 F5.
    settings.inquiry() = "\x9E\x9D\x9C\xF2\xF5";
    EXPECT_EQ(store.load(), PasswordLoad::Legacy);
    EXPECT_TRUE(store.isUserPassword("abc"));
    EXPECT_TRUE(alert.messages.empty());
}

TEST_F(PasswordStoreTest, OldValueStillWorksWhenItCannotBeRewritten) {
    const std::string old = legacyEncode("abc");
    settings.inquiry() = old;
    settings.failWrites = true;
    // With writes failing, the old value stays usable for checks and remains unchanged in the
    // settings.
    EXPECT_EQ(store.load(), PasswordLoad::Legacy);
    EXPECT_TRUE(store.isUserPassword("abc"));
    EXPECT_EQ(settings.inquiry(), old);

    // Without cryptography it cannot be rewritten either, and must not be lost.
    settings.failWrites = false;
    // With no random bytes there is no salt, so no rewrite is possible; the old value must still
    // verify and still reject near misses.
    crypto.failRandom = true;
    PasswordStore other(settings, crypto, alert);
    EXPECT_EQ(other.load(), PasswordLoad::Legacy);
    EXPECT_TRUE(other.isUserPassword("abc"));
    EXPECT_FALSE(other.isUserPassword("abd"));
    EXPECT_EQ(settings.inquiry(), old);
}

TEST_F(PasswordStoreTest, FailedSaveKeepsTheStoredValue) {
    ASSERT_TRUE(store.save("first"));
    const std::string stored = settings.inquiry();

    // Storing fails: the new password holds for this run only.
    settings.failWrites = true;
    EXPECT_FALSE(store.save("second"));
    EXPECT_TRUE(store.isUserPassword("second"));
    EXPECT_EQ(settings.inquiry(), stored);
    settings.failWrites = false;

    // No salt, no hash: nothing changes at all.
    for (bool randomFails : {true, false}) {
        crypto.failRandom = randomFails;
        crypto.failDerive = !randomFails;
        EXPECT_FALSE(store.save("third"));
        // Cleared before checking, because a check derives too and would otherwise fail for that
        // reason alone.
        crypto.failDerive = false;
        // The password kept in memory from the failed write survives both failed saves.
        EXPECT_TRUE(store.isUserPassword("second"));
        EXPECT_FALSE(store.isUserPassword("third"));
        EXPECT_EQ(settings.inquiry(), stored);
    }
    crypto.failRandom = false;
    EXPECT_TRUE(nextStartAccepts("first"));
}

TEST_F(PasswordStoreTest, AChangeThatCannotBeStoredChangesNothing) {
    ASSERT_TRUE(store.save("first"));
    const std::string stored = settings.inquiry();
    settings.failWrites = true;
    // With KeepOldPassword, a failed write leaves both memory and settings on the previous
    // password.
    EXPECT_FALSE(store.save("second", PasswordStore::OnWriteFailure::KeepOldPassword));
    EXPECT_TRUE(store.isUserPassword("first"));
    EXPECT_FALSE(store.isUserPassword("second"));
    EXPECT_EQ(settings.inquiry(), stored);
    settings.failWrites = false;
    EXPECT_TRUE(store.save("second", PasswordStore::OnWriteFailure::KeepOldPassword));
    EXPECT_TRUE(store.isUserPassword("second"));
    EXPECT_FALSE(store.isUserPassword("first"));
}

TEST_F(PasswordStoreTest, CheckFollowsTheCostOfTheStoredValue) {
    // The value is built by hand with 1000 iterations, a 12-byte salt and a 20-byte hash, all
    // within the parser's bounds. The check must reuse that cost rather than the current constant.
    std::vector<std::uint8_t> salt(12, 7);
    PasswordHash cheap{1000, salt, *crypto.deriveKey("old", salt, 1000, 20)};
    settings.inquiry() = formatPasswordValue(cheap);
    EXPECT_EQ(store.load(), PasswordLoad::Stored);
    crypto.iterationsAsked.clear();
    EXPECT_TRUE(store.isUserPassword("old"));
    // Exactly one derivation per check, at the stored cost.
    EXPECT_EQ(crypto.iterationsAsked, std::vector<std::uint32_t>{1000});

    crypto.failDerive = true;
    // A derivation failure counts as no match.
    EXPECT_FALSE(store.isUserPassword("old"));
}

TEST_F(PasswordStoreTest, StoredFallbackReplacesTheBuiltInOne) {
    PasswordStoreLocation elsewhere;
    elsewhere.application = "Scratch";
    // Saving under another application leaves this store's own entry untouched. The stored value
    // is then copied into the fallback name.
    PasswordStore maker(settings, crypto, alert, elsewhere);
    ASSERT_TRUE(maker.save("daisy"));
    settings.values[{"Fernshade", "1", "fallback"}] = settings.values[{"Scratch", "1", "inquiry"}];

    EXPECT_EQ(store.load(), PasswordLoad::Missing);
    EXPECT_TRUE(store.usesFallback());
    EXPECT_TRUE(store.isUserPassword("daisy"));
    EXPECT_FALSE(store.isUserPassword("tulip"));

    // Even with the own entry damaged, the stored fallback still takes the built-in password's
    // place.
    settings.inquiry() = "damaged";
    EXPECT_EQ(store.load(), PasswordLoad::Unreadable);
    EXPECT_TRUE(store.isUserPassword("daisy"));

    // A damaged or old-form fallback leaves the built-in one.
    for (const std::string& fallback : std::vector<std::string>{"damaged", legacyEncode("daisy")}) {
        // A fallback must parse in the current form; damaged or old-form text falls back to the
        // built-in password.
        settings.values[{"Fernshade", "1", "fallback"}] = fallback;
        EXPECT_EQ(store.load(), PasswordLoad::Unreadable);
        EXPECT_TRUE(store.isUserPassword("tulip"));
        EXPECT_FALSE(store.isUserPassword("daisy"));
    }
}

TEST_F(PasswordStoreTest, NothingMatchesBeforeLoad) {
    // Until load runs, nothing matches, not even the built-in password or an empty one.
    EXPECT_FALSE(store.isUserPassword("tulip"));
    EXPECT_FALSE(store.isUserPassword(""));
}

}  // namespace
}  // namespace fernshade
