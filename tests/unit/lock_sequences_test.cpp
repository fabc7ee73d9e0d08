// Lock and unlock sequences and the wrong-password rules, through recording ports.
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/lock_sequences.h"
#include "engine/password_attempts.h"
#include "engine/protection_engine.h"

namespace fernshade {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Recorder : public LogPort,
                 public CoverWindowPort,
                 public SideActionsPort,
                 public InputHookPort,
                 public LockPoliciesPort,
                 public WorkstationLockPort,
                 public SessionEndPort,
                 public AccessPromptPort,
                 public PasswordCheckPort {
public:
    std::vector<std::string> calls;
    std::deque<std::string> answers;  // what the access prompt returns
    std::string password = "pw";
    bool logoffFails = false;

    void writeLog(std::string_view event) override { calls.push_back("log " + std::string(event)); }
    void loadLockBackground() override { calls.push_back("background"); }
    void setLastAttempt(const std::string& text) override { calls.push_back("lastAttempt '" + text + "'"); }
    void showCursor(bool show) override { calls.push_back(show ? "cursor on" : "cursor off"); }
    void setTimer1Interval(unsigned ms) override { calls.push_back("timer1 " + std::to_string(ms)); }
    void showCover() override { calls.push_back("showCover"); }
    void hideCover() override { calls.push_back("hideCover"); }
    void stopPromptTimer() override { calls.push_back("stopTimer2"); }
    void hidePrompt() override { calls.push_back("hidePrompt"); }
    void playActionSound() override { calls.push_back("sound"); }
    void monitorOff() override { calls.push_back("monitor off"); }
    void monitorOn() override { calls.push_back("monitor on"); }
    void executeFile(const std::string& commandLine) override { calls.push_back("run '" + commandLine + "'"); }
    void listenOnMouseNow(bool on) override { calls.push_back(on ? "listen on" : "listen off"); }
    bool getActivity() override { return false; }
    void blockKey(bool on) override { calls.push_back(on ? "block on" : "block off"); }
    void applyLockPolicies() override { calls.push_back("policies 1"); }
    void clearLockPolicies() override { calls.push_back("policies 0"); }
    void lockWorkStation() override { calls.push_back("LockWorkStation"); }
    void forcedLogoff() override {
        calls.push_back("logoff");
        if (logoffFails) throw std::runtime_error("ShutdownSystem failed");
    }
    std::string showAccessPrompt() override {
        calls.push_back("prompt");
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showInformation(const std::string& text) override { calls.push_back("message '" + text + "'"); }
    void waitBeforeCheck(std::uint32_t ms) override { calls.push_back("wait " + std::to_string(ms)); }
    bool isUserPassword(const std::string& typed) override { return typed == password; }
};

// Engine ports the sequences do not touch.
class Quiet : public PresencePort, public TrayPort, public CoverPort, public ActiveSettingPort {
public:
    int isPhoneNear() override { return 0; }
    void startPhoneSearch() override {}
    void stopPhoneSearch() override {}
    bool hasChosenPhones() const override { return true; }
    void enableItem(TrayItem, bool) override {}
    void checkItem(TrayItem, bool) override {}
    void changeIcon(bool) override {}
    bool isDesktopLocked() override { return false; }
    void allwaysOnTop() override {}
    void focusCover() override {}
    void moveBackground() override {}
    std::string passwordText() override { return typed; }
    void clearPasswordText() override { typed.clear(); }
    void saveActive(std::int32_t) override {}
    std::string typed;
};

class SequencesTest : public ::testing::Test {
protected:
    Settings settings;
    Recorder rec;
    Quiet quiet;
    PasswordAttempts attempts{settings, PasswordAttemptsPorts{rec, rec, rec, rec, rec, rec}};
    LockSequences sequences{settings, LockSequencePorts{rec, rec, rec, rec, rec, rec}, attempts};
    ProtectionEngine engine{settings, EnginePorts{quiet, rec, quiet, quiet, sequences, rec, quiet}};

    void SetUp() override {
        settings.ActionLock = "lock.cmd";
        settings.ActionUnlock = "unlock.cmd";
        sequences.bind(engine);
        attempts.bind(engine);
    }
};

TEST_F(SequencesTest, CoverLockRunsEveryStepInOrder) {
    settings.TurnOffMonitor = 1;
    engine.presentTicks = 3;
    sequences.lockComputer();
    EXPECT_THAT(rec.calls, ElementsAre("log COMPUTER LOCKED", "background", "lastAttempt ''", "cursor off",
                                       "timer1 100", "block on", "policies 1", "sound", "monitor off",
                                       "run 'lock.cmd'", "showCover"));
    EXPECT_EQ(engine.presentTicks, 0);
}

TEST_F(SequencesTest, WindowsLockLeavesTheCoverInputAndPoliciesAlone) {
    settings.DefaultLogoff = 1;
    settings.TurnOffMonitor = 0;
    sequences.lockComputer();
    EXPECT_THAT(rec.calls, ElementsAre("log COMPUTER LOCKED", "sound", "run 'lock.cmd'", "LockWorkStation"));
}

TEST_F(SequencesTest, UnlockUndoesTheLockAndAlwaysSwitchesTheMonitorOn) {
    settings.TurnOffMonitor = 0;
    engine.absentTicks = 7;
    attempts.failedPasswords = 2;
    sequences.unlockComputer();
    EXPECT_THAT(rec.calls, ElementsAre("log COMPUTER UNLOCKED", "timer1 1000", "stopTimer2", "hidePrompt",
                                       "block off", "policies 0", "hideCover", "cursor on", "sound", "monitor on",
                                       "run 'unlock.cmd'"));
    EXPECT_EQ(engine.absentTicks, 0);
    EXPECT_EQ(attempts.failedPasswords, 0);
}

// ---- wrong passwords, on the cover and at the access prompt ----

// Each wrong password in turn and what it does: the warnings, the count, the logoff at the last.
TEST_F(SequencesTest, WrongPasswordsInTurn) {
    using Calls = std::vector<std::string>;
    const std::string failed = "log FERNSHADE! PASSWORD FAILED";
    const std::string loggingOut = "log FERNSHADE! PASSWORD FAILED LOGGING OUT";
    struct Case {
        const char* what;
        bool onCover;  // else at the access prompt
        std::int32_t logonSecurity;
        std::int32_t logonAttempts;
        std::vector<Calls> each;  // the calls of each wrong password in turn
    };
    const Case cases[] = {
        {"cover, three allowed: a warning before the last, a logoff at it", true, 1, 3,
         {{failed},
          {failed, "lastAttempt 'Last logon attempt before logoff!'"},
          {failed, "lastAttempt 'Logoff!'", loggingOut, "logoff"}}},
        {"cover, one allowed: a logoff at once without warning", true, 1, 1,
         {{failed, "lastAttempt 'Logoff!'", loggingOut, "logoff"}}},
        {"cover without logon security: only logged", true, 0, 1, {{failed}, {failed}, {failed}}},
        {"prompt, three allowed: counted down, a logoff after the last box closes", false, 1, 3,
         {{"listen off", "prompt", failed, "message 'Incorrect password! Number of log in attempt left: 2'",
           "listen on"},
          {"listen off", "prompt", failed,
           "message 'Incorrect password! Only one log in attempt left, before login out the user!'", "listen on"},
          {"listen off", "prompt", failed, "message 'Incorrect password! Number of log in attempt left: 0'",
           loggingOut, "logoff", "listen on"}}},
        {"prompt without logon security: told, never counted", false, 0, 1,
         {{"listen off", "prompt", failed, "message 'Incorrect password!'", "listen on"},
          {"listen off", "prompt", failed, "message 'Incorrect password!'", "listen on"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.LogonSecurity = c.logonSecurity;
        settings.LogonAttempts = c.logonAttempts;
        attempts.failedPasswords = 0;
        attempts.brake.reset();  // each case is a run of its own, below the wait before a check
        for (std::size_t n = 0; n < c.each.size(); ++n) {
            rec.calls.clear();
            if (c.onCover) {
                attempts.wrongCoverPassword();
            } else {
                rec.answers = {"wrong"};
                EXPECT_FALSE(attempts.askAccessPassword());
                EXPECT_FALSE(engine.dialogOpen);
            }
            EXPECT_EQ(rec.calls, c.each[n]) << "wrong password #" << n + 1;
        }
        EXPECT_EQ(attempts.failedPasswords, c.logonSecurity == 1 ? c.logonAttempts : 0);
    }
}

TEST_F(SequencesTest, FailedLogoffKeepsTheCoverLockedAndCountsOnWithoutNewLogoff) {
    settings.LogonSecurity = 1;
    settings.LogonAttempts = 1;
    rec.logoffFails = true;
    engine.protectionState = ProtectionState::LOCKED;
    quiet.typed = "wrong";
    engine.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, kEnterKey));
    EXPECT_EQ(engine.protectionState, ProtectionState::LOCKED);
    EXPECT_EQ(quiet.typed, "wrong") << "the handler stopped at the failure";
    rec.calls.clear();
    quiet.typed = "wrong";
    engine.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, kEnterKey));
    EXPECT_THAT(rec.calls, ElementsAre("log FERNSHADE! PASSWORD FAILED"));
    EXPECT_EQ(attempts.failedPasswords, 2);
    EXPECT_EQ(quiet.typed, "");
}

// ---- the access prompt ----

TEST_F(SequencesTest, AccessPromptAnswers) {
    struct Case {
        std::string password;
        std::string typed;
        bool accepted;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"pw", "pw", true, {"listen off", "prompt", "listen on"}},
        {"pw", "Cancel", false, {"listen off", "prompt", "listen on"}},
        {"Cancel", "Cancel", true, {"listen off", "prompt", "listen on"}},
        {"pw", "PW", false,
         {"listen off", "prompt", "log FERNSHADE! PASSWORD FAILED", "message 'Incorrect password!'", "listen on"}},
        {"", "", true, {"listen off", "prompt", "listen on"}},
    };
    settings.LogonSecurity = 0;
    for (const Case& c : cases) {
        rec.calls.clear();
        rec.password = c.password;
        rec.answers = {c.typed};
        EXPECT_EQ(attempts.askAccessPassword(), c.accepted) << c.typed;
        EXPECT_EQ(rec.calls, c.calls) << c.typed;
    }
}

TEST_F(SequencesTest, OneCountServesBothPlacesAndARightAccessPasswordClearsIt) {
    settings.LogonSecurity = 1;
    settings.LogonAttempts = 3;
    rec.answers = {"wrong", "pw"};
    attempts.askAccessPassword();
    attempts.wrongCoverPassword();
    EXPECT_EQ(attempts.failedPasswords, 2);
    rec.calls.clear();
    attempts.wrongCoverPassword();
    EXPECT_THAT(rec.calls, ::testing::Contains("logoff"));

    attempts.failedPasswords = 2;
    EXPECT_TRUE(attempts.askAccessPassword());
    EXPECT_EQ(attempts.failedPasswords, 0);
}

// Wrong passwords in a row, on the cover and in the access prompt together,
// slow the next check down whatever LogonSecurity says; a right one or an
// unlock ends the run. Log lines and messages stay as they were.
TEST_F(SequencesTest, AfterFiveWrongPasswordsTheAccessPromptWaitsBeforeItChecks) {
    settings.LogonSecurity = 0;
    for (int i = 0; i < 3; ++i) attempts.wrongCoverPassword();
    rec.answers = {"a", "b", "c", "Cancel", "d", "pw"};
    for (int i = 0; i < 2; ++i) attempts.askAccessPassword();
    rec.calls.clear();
    attempts.askAccessPassword();  // the sixth wrong one waits 1 s before it is judged
    EXPECT_THAT(rec.calls, ElementsAre("listen off", "prompt", "wait 1000", "log FERNSHADE! PASSWORD FAILED",
                                       "message 'Incorrect password!'", "listen on"));
    rec.calls.clear();
    attempts.askAccessPassword();  // Cancel is no guess: it neither waits nor counts
    EXPECT_THAT(rec.calls, ElementsAre("listen off", "prompt", "listen on"));
    rec.calls.clear();
    attempts.askAccessPassword();
    EXPECT_THAT(rec.calls, ::testing::Contains("wait 2000"));
    rec.calls.clear();
    EXPECT_TRUE(attempts.askAccessPassword());  // the right one waits too, then ends the run
    EXPECT_THAT(rec.calls, ElementsAre("listen off", "prompt", "wait 4000", "listen on"));
    EXPECT_EQ(attempts.brake.waitBeforeCheckMs(), 0u);

    for (int i = 0; i < 6; ++i) attempts.wrongCoverPassword();
    EXPECT_EQ(attempts.brake.waitBeforeCheckMs(), 2000u);
    sequences.unlockComputer();
    EXPECT_EQ(attempts.brake.waitBeforeCheckMs(), 0u) << "an unlock ends the run";
}

TEST_F(SequencesTest, AccessPromptSetsDialogOpenWhileItShows) {
    struct WatchingPrompt : Recorder {
        ProtectionEngine* engine = nullptr;
        bool sawOpen = false;
        std::string showAccessPrompt() override {
            sawOpen = engine->dialogOpen;
            return "pw";
        }
    };
    WatchingPrompt prompt;
    prompt.engine = &engine;
    PasswordAttempts watched{settings, PasswordAttemptsPorts{rec, rec, rec, prompt, rec, rec}};
    watched.bind(engine);
    EXPECT_TRUE(watched.askAccessPassword());
    EXPECT_TRUE(prompt.sawOpen);
    EXPECT_FALSE(engine.dialogOpen);
}

}  // namespace
}  // namespace fernshade
