/*
 * Tests setFirstPassword, which takes a new password, its confirmation and a saver callback, and
 * returns a FirstPasswordAnswer holding a message, an icon and whether the password was set.
 * RecordingSaver keeps every text it is asked to save and returns a chosen answer, so each test
 * checks both the answer and how often the saver was called. Refused pairs run as a parameterized
 * suite; equal pairs and failing savers have tests of their own.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "security/first_run_password_rules.h"

namespace fernshade {
namespace {

struct RecordingSaver {
    std::vector<std::string> saved;
    bool answer = true;
    // The lambda captures this, so the RecordingSaver must outlive every PasswordSaver it hands
    // out.
    PasswordSaver saver() {
        return [this](const std::string& text) {
            saved.push_back(text);
            // False here makes the save report failure, which the FailedSave test uses.
            return answer;
        };
    }
};

struct RefusedCase {
    const char* name;
    std::string newPassword;
    std::string confirmation;
    std::string_view message;
    MessageIcon icon;
};

// Lets gtest print a failing case by its name instead of dumping its fields, one of which may hold
// a zero byte.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedPassword : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPassword, StoresNothingAndTellsWhy) {
    const RefusedCase& c = GetParam();
    RecordingSaver store;
    const FirstPasswordAnswer answer = setFirstPassword(c.newPassword, c.confirmation, store.saver());
    EXPECT_EQ(answer.message, c.message);
    EXPECT_EQ(answer.icon, c.icon);
    EXPECT_FALSE(answer.passwordSet);
    // A refused pair must never reach the saver.
    EXPECT_TRUE(store.saved.empty());
}

// Empty input on either side gives kIncorrectNewPassword with no icon; two non-empty texts that
// differ by even one byte (letter case, a trailing space, a missing last character, a byte after
// an embedded zero) give kPasswordsNotEqual with Information. The last argument names each
// instance after its case, e.g. Cases/RefusedPassword.LetterCase.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPassword,
    ::testing::Values(
        RefusedCase{"BothEmpty", "", "", kIncorrectNewPassword, MessageIcon::None},
        RefusedCase{"ConfirmationEmpty", "secret", "", kIncorrectNewPassword, MessageIcon::None},
        RefusedCase{"NewEmpty", "", "secret", kIncorrectNewPassword, MessageIcon::None},
        RefusedCase{"LetterCase", "Secret", "secret", kPasswordsNotEqual, MessageIcon::Information},
        RefusedCase{"TrailingSpace", "secret", "secret ", kPasswordsNotEqual, MessageIcon::Information},
        RefusedCase{"Prefix", "secret", "secre", kPasswordsNotEqual, MessageIcon::Information},
        RefusedCase{"EmbeddedZero", std::string("ab\0c", 4), std::string("ab\0d", 4), kPasswordsNotEqual,
                    MessageIcon::Information}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(FirstRunPassword, EqualTextsAreStoredExactlyOnce) {
    // Blanks, the word Cancel and high ANSI bytes are passwords like any other.
    for (const std::string text : {"abc", " ", "Cancel", "p\xE4ss w\xF2rd"}) {
        RecordingSaver store;
        const FirstPasswordAnswer answer = setFirstPassword(text, text, store.saver());
        EXPECT_EQ(answer.message, kPasswordChanged);
        EXPECT_EQ(answer.icon, MessageIcon::Information);
        EXPECT_TRUE(answer.passwordSet);
        // ASSERT ends this check before saved[0] is read when nothing was saved.
        ASSERT_EQ(store.saved.size(), 1u);
        EXPECT_EQ(store.saved[0], text);
    }
}

TEST(FirstRunPassword, FailedSaveKeepsTheDialogWithAWarning) {
    RecordingSaver refusing;
    refusing.answer = false;
    const PasswordSaver throwing = [](const std::string&) -> bool { throw std::runtime_error("registry gone"); };
    // A saver that returns false, one that throws and an empty PasswordSaver all must yield an
    // answer with kPasswordNotSaved and Warning; setFirstPassword is expected to return here
    // rather than let the exception out.
    for (const PasswordSaver& save : {refusing.saver(), throwing, PasswordSaver{}}) {
        const FirstPasswordAnswer answer = setFirstPassword("secret", "secret", save);
        EXPECT_EQ(answer.message, kPasswordNotSaved);
        EXPECT_EQ(answer.icon, MessageIcon::Warning);
        EXPECT_FALSE(answer.passwordSet);
    }
    // Only the refusing saver records, and it was asked exactly once.
    EXPECT_EQ(refusing.saved, std::vector<std::string>{"secret"});
}

}  // namespace
}  // namespace fernshade
