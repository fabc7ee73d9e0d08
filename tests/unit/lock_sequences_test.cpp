// Lock and unlock sequences and the wrong-password rules, through recording ports.
#include <algorithm>
#include <deque>
#include <functional>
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

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Stands in for every port the sequences and password checks call. Each call becomes one string in
// calls, so a test can compare order exactly, and any call that goes through record() can be made
// to throw by naming it in failOn.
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
    // showAccessPrompt takes one entry from the front per prompt, so a test must queue one answer
    // for each prompt it expects.
    std::deque<std::string> answers;  // what the access prompt returns
    // Compared exactly by isUserPassword, so "PW" is a wrong answer to "pw".
    std::string password = "pw";
    bool logoffFails = false;
    // Matched against the whole recorded string, for example "policies 1" or "run 'lock.cmd'".
    // Recorded strings are never empty, so the empty default never throws.
    std::string failOn;               // a call that throws
    bool coverComes = true;           // what showCover answers
    // Returned unchanged by both applyLockPolicies and enforceLockPolicies, so the same names come
    // back at the lock and at every check until a test changes the list.
    std::vector<std::string> notSet;  // policy values that cannot be set, at the lock and at each check
    // Runs inside executeFile after the call is recorded. This imitates a command whose wait lets
    // other code, such as a nested lockComputer, run before the lock finishes.
    std::function<void()> whileCommandWaits;

    // The call is stored before the throw, so a failed step still shows in calls, and the log line
    // that follows it can be checked against it.
    void record(const std::string& call) {
        calls.push_back(call);
        if (call == failOn) throw std::runtime_error("failing " + call);
    }

    // Bypasses record(), so writing to the log can never be the step that throws. The "log "
    // prefix tells log lines apart from the port calls.
    void writeLog(std::string_view event) override { calls.push_back("log " + std::string(event)); }
    void loadLockBackground() override { record("background"); }
    void setLastAttempt(const std::string& text) override { record("lastAttempt '" + text + "'"); }
    void showCursor(bool show) override { record(show ? "cursor on" : "cursor off"); }
    void setTickInterval(unsigned ms) override { record("timer1 " + std::to_string(ms)); }
    // When failOn is "showCover", record() throws before coverComes is returned. This gives the
    // second way a cover can fail to appear.
    bool showCover() override {
        record("showCover");
        return coverComes;
    }
    void hideCover() override { record("hideCover"); }
    void stopPromptTimer() override { record("stopTimer2"); }
    void hidePrompt() override { record("hidePrompt"); }
    void playActionSound() override { record("sound"); }
    void monitorOff() override { record("monitor off"); }
    void monitorOn() override { record("monitor on"); }
    void executeFile(const std::string& commandLine) override {
        record("run '" + commandLine + "'");
        if (whileCommandWaits) whileCommandWaits();
    }
    void listenOnMouseNow(bool on) override { record(on ? "listen on" : "listen off"); }
    // Always reports no activity, so nothing in these tests is driven by input.
    bool getActivity() override { return false; }
    void blockKey(bool on) override { record(on ? "block on" : "block off"); }
    std::vector<std::string> applyLockPolicies() override {
        record("policies 1");
        return notSet;
    }
    void clearLockPolicies() override { record("policies 0"); }
    std::vector<std::string> enforceLockPolicies() override {
        record("policies check");
        return notSet;
    }
    void lockWorkStation() override { record("LockWorkStation"); }
    // Not routed through record(). A failing logoff is chosen with logoffFails instead, and its
    // exception message differs from the failOn ones.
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
    // Records the delay instead of sleeping. The brake tests can then read the wait in calls and
    // still run at once.
    void waitBeforeCheck(std::uint32_t ms) override { calls.push_back("wait " + std::to_string(ms)); }
    bool isUserPassword(const std::string& typed) override { return typed == password; }
};

// Engine ports the sequences do not touch.
class Quiet : public PresencePort, public TrayPort, public CoverPort, public ActiveSettingPort {
public:
    // No phone is ever near. hasChosenPhones still answers true, so nothing in the engine sees an
    // empty choice.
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
    // typed holds what the cover's password box contains. After an Enter, an empty typed shows the
    // handler reached clearPasswordText.
    std::string passwordText() override { return typed; }
    void clearPasswordText() override { typed.clear(); }
    void saveActive(std::int32_t) override {}
    std::string typed;
};

// Members are built in the order they are declared. The ports and settings must exist before
// attempts, attempts before sequences (which takes it), and sequences before the engine.
class SequencesTest : public ::testing::Test {
protected:
    Settings settings;
    Recorder rec;
    Quiet quiet;
    PasswordAttempts attempts{settings, PasswordAttemptsPorts{rec, rec, rec, rec, rec, rec}};
    LockSequences sequences{settings, LockSequencePorts{rec, rec, rec, rec, rec, rec}, attempts};
    ProtectionEngine engine{settings, EnginePorts{quiet, rec, quiet, quiet, sequences, rec, quiet}};

    // Gives both actions a command line, so running them appears in calls as "run 'lock.cmd'" and
    // "run 'unlock.cmd'".
    void SetUp() override {
        settings.ActionLock = "lock.cmd";
        settings.ActionUnlock = "unlock.cmd";
    }
};

TEST_F(SequencesTest, CoverLockRunsEveryStepInOrder) {
    settings.TurnOffMonitor = 1;
    engine.protectionState = ProtectionState::ACTIVE;
    // A non-zero count, so the test can see the lock reset it to 0.
    engine.presentTicks = 3;
    engine.dispatchEvent(StateEvent::command(Command::LOCK_NOW));
    EXPECT_EQ(engine.protectionState, ProtectionState::LOCKED);
    // The input block comes first and the cover last, with the policies set before the cover
    // appears.
    EXPECT_THAT(rec.calls, ElementsAre("block on", "log COMPUTER LOCKED", "background", "lastAttempt ''",
                                       "cursor off", "timer1 100", "policies 1", "sound", "monitor off",
                                       "run 'lock.cmd'", "showCover"));
    EXPECT_EQ(engine.presentTicks, 0);
}

// Whichever side step fails, it is logged and skipped, and the cover comes.
TEST_F(SequencesTest, ASideStepThatFailsIsSkippedAndTheCoverStillComes) {
    settings.TurnOffMonitor = 1;
    const std::pair<const char*, const char*> steps[] = {
        {"block on", "INPUT BLOCK"}, {"background", "PICTURE"},  {"lastAttempt ''", "LAST ATTEMPT"},
        {"cursor off", "CURSOR"},    {"timer1 100", "TIMER"},    {"policies 1", "POLICIES"},
        {"sound", "SOUND"},          {"monitor off", "MONITOR"}, {"run 'lock.cmd'", "COMMAND"},
    };
    // Each step fails in turn. The lock still ends LOCKED with the cover as the last call, and
    // "block off" never appears, because a failed side step is not treated as a failed lock.
    for (const auto& [failing, name] : steps) {
        SCOPED_TRACE(failing);
        rec.calls.clear();
        rec.failOn = failing;
        engine.protectionState = ProtectionState::ACTIVE;
        engine.dispatchEvent(StateEvent::command(Command::LOCK_NOW));
        EXPECT_EQ(engine.protectionState, ProtectionState::LOCKED);
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls.back(), "showCover");
        EXPECT_THAT(rec.calls, Contains(std::string("log LOCK STEP FAILED: ") + name));
        EXPECT_THAT(rec.calls, Not(Contains("block off")));
    }
}

// No cover, no lock: what was done is undone, newest first, and the state stays.
TEST_F(SequencesTest, ACoverThatCannotBeShownUndoesTheLock) {
    settings.TurnOffMonitor = 1;
    // The undo runs in reverse order of the lock's steps. The background, last-attempt text, sound
    // and command have no undo, and the failure is logged last.
    const std::vector<std::string> undone{"hideCover",   "policies 0", "timer1 1000", "cursor on",
                                          "monitor on",  "block off",  "log LOCK FAILED: COVER NOT SHOWN"};
    // Whether showCover answers false or throws, the undo is the same.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "showCover throws" : "showCover answers false");
        rec.calls.clear();
        rec.coverComes = false;
        rec.failOn = throws ? "showCover" : "";
        engine.protectionState = ProtectionState::ACTIVE;
        engine.dispatchEvent(StateEvent::command(Command::LOCK_NOW));
        // The state stays ACTIVE because the lock did not take.
        EXPECT_EQ(engine.protectionState, ProtectionState::ACTIVE);
        const auto shown = std::find(rec.calls.begin(), rec.calls.end(), "showCover");
        ASSERT_NE(shown, rec.calls.end());
        EXPECT_EQ(std::vector<std::string>(shown + 1, rec.calls.end()), undone);
    }
    // Only what was done is undone: a block that never took is not lifted.
    rec.calls.clear();
    // Here the block itself throws, so nothing was blocked and "block off" must not be sent.
    rec.failOn = "block on";
    rec.coverComes = false;
    EXPECT_FALSE(sequences.lockComputer());
    EXPECT_THAT(rec.calls, Not(Contains("block off")));
    EXPECT_EQ(rec.calls.back(), "log LOCK FAILED: COVER NOT SHOWN");
}

// A command line whose wait lets the tick in again must not start a second lock.
TEST_F(SequencesTest, ALockEnteredAgainWhileASideStepWaitsRunsOnce) {
    int nested = 0;
    // The counter lets only the first executeFile re-enter, so the nested call cannot recurse
    // without end. The inner lockComputer still reports true but runs no steps, as the counts of
    // "block on" and "showCover" show.
    rec.whileCommandWaits = [&] {
        if (nested++ == 0) EXPECT_TRUE(sequences.lockComputer());
    };
    EXPECT_TRUE(sequences.lockComputer());
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "block on"), 1);
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "showCover"), 1);
    // Once it has returned, the next lock runs in full.
    rec.whileCommandWaits = nullptr;
    // With the hook cleared, the guard that skipped the nested lock must no longer be holding.
    rec.calls.clear();
    sequences.lockComputer();
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "showCover"), 1);
}

// A value that cannot be set is logged once per lock, at the lock or at a later check.
TEST_F(SequencesTest, PolicyValuesThatCannotBeSetAreLoggedOncePerLock) {
    rec.notSet = {"DisableTaskMgr"};
    sequences.lockComputer();
    EXPECT_THAT(rec.calls, Contains("log POLICY NOT SET: DisableTaskMgr"));
    rec.calls.clear();
    rec.notSet = {"DisableTaskMgr", "NoLogOff"};
    // Runs one tick short of a full check period. The final tick in the next line triggers the
    // check.
    for (int tick = 1; tick < kLockedTicksPerPolicyCheck; ++tick) sequences.lockedTick();
    EXPECT_THAT(rec.calls, IsEmpty()) << "checked once a second, not on every tick";
    sequences.lockedTick();
    // DisableTaskMgr was already logged at this lock, so only the newly failing NoLogOff is
    // logged.
    EXPECT_THAT(rec.calls, ElementsAre("policies check", "log POLICY NOT SET: NoLogOff"));
    rec.calls.clear();
    // A full further period checks again but logs nothing new.
    for (int tick = 0; tick < kLockedTicksPerPolicyCheck; ++tick) sequences.lockedTick();
    EXPECT_THAT(rec.calls, ElementsAre("policies check"));

    // The unlock forgets what was logged, so the next lock reports both names again.
    sequences.unlockComputer();
    rec.calls.clear();
    sequences.lockComputer();
    EXPECT_THAT(rec.calls, Contains("log POLICY NOT SET: DisableTaskMgr"));
    EXPECT_THAT(rec.calls, Contains("log POLICY NOT SET: NoLogOff"));
}

TEST_F(SequencesTest, WindowsLockLeavesTheCoverInputAndPoliciesAlone) {
    // With DefaultLogoff set, the lock uses Windows' own lock. There is no block, cover, cursor,
    // timer or policies, and with TurnOffMonitor at 0 no monitor call either.
    settings.DefaultLogoff = 1;
    settings.TurnOffMonitor = 0;
    sequences.lockComputer();
    EXPECT_THAT(rec.calls, ElementsAre("log COMPUTER LOCKED", "sound", "run 'lock.cmd'", "LockWorkStation"));
}

TEST_F(SequencesTest, UnlockUndoesTheLockAndAlwaysSwitchesTheMonitorOn) {
    settings.TurnOffMonitor = 0;
    // The unlock resets the wrong-password count to zero.
    attempts.failedPasswords = 2;
    sequences.unlockComputer();
    // "monitor on" appears even though TurnOffMonitor is 0.
    EXPECT_THAT(rec.calls, ElementsAre("log COMPUTER UNLOCKED", "timer1 1000", "stopTimer2", "hidePrompt",
                                       "block off", "policies 0", "hideCover", "cursor on", "sound", "monitor on",
                                       "run 'unlock.cmd'"));
    EXPECT_EQ(attempts.failedPasswords, 0);
}

// An unlock never stops half-way: a failing step is logged and the rest still runs.
TEST_F(SequencesTest, AnUnlockStepThatFailsIsSkipped) {
    const std::pair<const char*, const char*> steps[] = {
        {"timer1 1000", "TIMER"}, {"hidePrompt", "PROMPT"}, {"block off", "INPUT BLOCK"},
        {"policies 0", "POLICIES"}, {"hideCover", "COVER"}, {"sound", "SOUND"},
    };
    for (const auto& [failing, name] : steps) {
        SCOPED_TRACE(failing);
        rec.calls.clear();
        rec.failOn = failing;
        // Typing the right password and Enter on a LOCKED engine drives the unlock through
        // dispatchEvent. It ends in ACTIVE_MANUALLY even when a step throws.
        engine.protectionState = ProtectionState::LOCKED;
        quiet.typed = "pw";
        engine.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, kEnterKey));
        EXPECT_EQ(engine.protectionState, ProtectionState::ACTIVE_MANUALLY);
        EXPECT_THAT(rec.calls, Contains(std::string("log UNLOCK STEP FAILED: ") + name));
        for (const char* needed : {"block off", "hideCover", "cursor on", "run 'unlock.cmd'"}) {
            if (std::string(needed) != failing) {
                EXPECT_THAT(rec.calls, Contains(needed));
            }
        }
    }
}

// ---- wrong passwords, on the cover and at the access prompt ----

// Each wrong password in turn and what it does: the warnings, the count, the logoff at the last.
TEST_F(SequencesTest, WrongPasswordsInTurn) {
    using Calls = std::vector<std::string>;
    const std::string failed = "log FERNSHADE! PASSWORD FAILED";
    const std::string loggingOut = "log FERNSHADE! PASSWORD FAILED LOGGING OUT";
    // each[n] holds the exact calls of the (n+1)th wrong password. For three allowed, the second
    // adds the warning and the third adds "Logoff!", the logoff log line and the logoff itself.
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
        // Without this reset, wrong passwords from earlier cases would pass the brake's limit and
        // add "wait" calls to the expected lists.
        attempts.brake.reset();  // each case is a run of its own, below the wait before a check
        for (std::size_t n = 0; n < c.each.size(); ++n) {
            rec.calls.clear();
            if (c.onCover) {
                attempts.wrongCoverPassword();
            } else {
                rec.answers = {"wrong"};
                EXPECT_FALSE(attempts.askAccessPassword());
                // askAccessPassword is called directly here, not through withDialogOpen, so
                // dialogOpen stays false.
                EXPECT_FALSE(engine.dialogOpen);
            }
            EXPECT_EQ(rec.calls, c.each[n]) << "wrong password #" << n + 1;
        }
        // With LogonSecurity at 1, the count ends at the number allowed. At 0 it stays 0 however
        // many are wrong, as in the three-password cover case.
        EXPECT_EQ(attempts.failedPasswords, c.logonSecurity == 1 ? c.logonAttempts : 0);
    }
}

TEST_F(SequencesTest, FailedLogoffKeepsTheCoverLockedAndCountsOnWithoutNewLogoff) {
    settings.LogonSecurity = 1;
    settings.LogonAttempts = 1;
    // With one attempt allowed, the first wrong password tries a logoff, and this makes it throw.
    rec.logoffFails = true;
    engine.protectionState = ProtectionState::LOCKED;
    quiet.typed = "wrong";
    engine.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, kEnterKey));
    EXPECT_EQ(engine.protectionState, ProtectionState::LOCKED);
    // The throw left the handler before it cleared the box.
    EXPECT_EQ(quiet.typed, "wrong") << "the handler stopped at the failure";
    rec.calls.clear();
    quiet.typed = "wrong";
    engine.dispatchEvent(StateEvent::command(Command::PASSWORD_KEY, kEnterKey));
    // The count is already past the limit, so the second wrong password is only logged, with no
    // new warning or logoff.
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
    // "Cancel" is refused without a log or message unless the password really is "Cancel". An
    // empty password accepts an empty answer.
    const Case cases[] = {
        {"pw", "pw", true, {"listen off", "prompt", "listen on"}},
        {"pw", "Cancel", false, {"listen off", "prompt", "listen on"}},
        {"Cancel", "Cancel", true, {"listen off", "prompt", "listen on"}},
        {"pw", "PW", false,
         {"listen off", "prompt", "log FERNSHADE! PASSWORD FAILED", "message 'Incorrect password!'", "listen on"}},
        {"", "", true, {"listen off", "prompt", "listen on"}},
    };
    // With LogonSecurity at 0, a wrong answer gets the plain message with no count.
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
    // One wrong prompt answer and one wrong cover password make the count 2 of 3, so the next
    // cover failure logs off.
    rec.answers = {"wrong", "pw"};
    attempts.askAccessPassword();
    attempts.wrongCoverPassword();
    EXPECT_EQ(attempts.failedPasswords, 2);
    rec.calls.clear();
    attempts.wrongCoverPassword();
    EXPECT_THAT(rec.calls, ::testing::Contains("logoff"));

    // A right access password clears the count even from one short of the limit.
    attempts.failedPasswords = 2;
    EXPECT_TRUE(attempts.askAccessPassword());
    EXPECT_EQ(attempts.failedPasswords, 0);
}

// Wrong passwords in a row, on the cover and in the access prompt together,
// slow the next check down whatever LogonSecurity says; a right one or an
// unlock ends the run. Log lines and messages stay as they were.
TEST_F(SequencesTest, AfterFiveWrongPasswordsTheAccessPromptWaitsBeforeItChecks) {
    settings.LogonSecurity = 0;
    // Three wrong passwords on the cover plus two at the prompt make five in a row, even with
    // LogonSecurity at 0.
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
    // The wait doubles with each wrong password past five. Six gives 1000, seven gives 2000, and
    // eight would give 4000.
    attempts.askAccessPassword();
    EXPECT_THAT(rec.calls, ::testing::Contains("wait 2000"));
    rec.calls.clear();
    // The wait comes before the check, so the right password also waits 4000 after seven wrong
    // ones, then resets the wait to 0.
    EXPECT_TRUE(attempts.askAccessPassword());  // the right one waits too, then ends the run
    EXPECT_THAT(rec.calls, ElementsAre("listen off", "prompt", "wait 4000", "listen on"));
    EXPECT_EQ(attempts.brake.waitBeforeCheckMs(), 0u);

    for (int i = 0; i < 6; ++i) attempts.wrongCoverPassword();
    // Six wrong cover passwords give a next wait of 2000, matching the prompt's doubling.
    EXPECT_EQ(attempts.brake.waitBeforeCheckMs(), 2000u);
    sequences.unlockComputer();
    EXPECT_EQ(attempts.brake.waitBeforeCheckMs(), 0u) << "an unlock ends the run";
}

TEST_F(SequencesTest, AccessPromptSetsDialogOpenWhileItShows) {
    // Replaces only the prompt, to read the engine's dialogOpen while the prompt is showing. It
    // always answers "pw" and queues nothing.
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
    // prompt is placed where the access prompt port goes. The log, password check and other ports
    // still go to rec.
    PasswordAttempts watched{settings, PasswordAttemptsPorts{rec, rec, rec, prompt, rec, rec}};
    // withDialogOpen returns the callback's result and clears dialogOpen afterwards, as the next
    // two checks show.
    EXPECT_TRUE(engine.withDialogOpen([&] { return watched.askAccessPassword(); }));
    EXPECT_TRUE(prompt.sawOpen);
    EXPECT_FALSE(engine.dialogOpen);
}

}  // namespace
}  // namespace fernshade
