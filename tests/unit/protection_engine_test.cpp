// The protection state machine driven tick by tick through recording ports.
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/protection_engine.h"

namespace fernshade {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the ProtectionEngine state machine through a RecordingWorld that plays all seven ports.
// It logs each port call as text, serves queued answers to isPhoneNear and getActivity, and can
// throw on one named call. The tests set state and counters directly, dispatch one event or a run
// of ticks, and compare the resulting state, counters and exact order of calls. They cover the
// delay tables, a transition table, counter resets at locks and unlocks, program windows that hold
// ticks, start-up, pauses on the secure desktop, lock and unlock timings, handler failures, locks
// whose cover never came, and, through PassWorld, unlocking between slow presence passes. itemName
// turns a TrayItem into the word used in the recorded calls.
const char* itemName(TrayItem item) {
    switch (item) {
    case TrayItem::Exit: return "Exit";
    case TrayItem::Settings: return "Settings";
    case TrayItem::Inactive: return "Inactive";
    case TrayItem::Active: return "Active";
    case TrayItem::Lock: return "Lock";
    }
    return "?";
}

// One object plays every port and writes each call into `calls`.
class RecordingWorld : public PresencePort,
                       public InputHookPort,
                       public TrayPort,
                       public CoverPort,
                       public LockingPort,
                       public PasswordCheckPort,
                       public ActiveSettingPort {
public:
    std::vector<std::string> calls;
    std::deque<int> nearAnswers;  // answers of isPhoneNear, then 0
    // Once nearAnswers runs out, isPhoneNear answers this value.
    int defaultNear = 0;
    std::deque<bool> activity;    // answers of getActivity, then false
    // hasChosenPhones, isDesktopLocked, passwordText and isUserPassword are not recorded, so call
    // lists never show these queries.
    bool chosenPhones = true;
    bool desktopLocked = false;
    std::string typed;
    std::string password = "secret";
    std::string throwOn;          // a call that fails
    bool coverFails = false;      // lockComputer answers that no cover came
    // lockedTick is counted, not recorded, so locked call lists stay free of it.
    int lockedTicks = 0;

    // The call is logged before it throws, so a failing call still ends the list.
    void record(const std::string& call) {
        calls.push_back(call);
        if (call == throwOn) throw std::runtime_error("failing " + call);
    }

    int isPhoneNear() override {
        int answer = defaultNear;
        // The queued answer is taken before record can throw, so even a failing call uses it up.
        if (!nearAnswers.empty()) {
            answer = nearAnswers.front();
            nearAnswers.pop_front();
        }
        record("isPhoneNear");
        return answer;
    }
    void startPhoneSearch() override { record("startPhoneSearch"); }
    void stopPhoneSearch() override { record("stopPhoneSearch"); }
    bool hasChosenPhones() const override { return chosenPhones; }

    void listenOnMouseNow(bool on) override { record(std::string("listen ") + (on ? "on" : "off")); }
    bool getActivity() override {
        bool seen = false;
        if (!activity.empty()) {
            seen = activity.front();
            activity.pop_front();
        }
        record("getActivity");
        return seen;
    }
    void blockKey(bool on) override { record(std::string("block ") + (on ? "on" : "off")); }

    void enableItem(TrayItem item, bool enabled) override {
        record(std::string(enabled ? "enable " : "disable ") + itemName(item));
    }
    void checkItem(TrayItem item, bool checked) override {
        record(std::string(checked ? "check " : "uncheck ") + itemName(item));
    }
    void changeIcon(bool iconOn) override { record(std::string("icon ") + (iconOn ? "closed" : "open")); }

    bool isDesktopLocked() override { return desktopLocked; }
    void allwaysOnTop() override { record("allwaysOnTop"); }
    void focusCover() override { record("focusCover"); }
    void moveBackground() override { record("moveBackground"); }
    std::string passwordText() override { return typed; }
    // typed is cleared only after record, so a throw on "clearPassword" would leave the text in
    // place.
    void clearPasswordText() override {
        record("clearPassword");
        typed.clear();
    }

    bool lockComputer() override {
        record("lockComputer");
        // false stands for a cover that never appeared.
        return !coverFails;
    }
    void unlockComputer() override { record("unlockComputer"); }
    void lockedTick() override { ++lockedTicks; }
    void wrongCoverPassword() override { record("wrongCoverPassword"); }

    bool isUserPassword(const std::string& text) override { return text == password; }

    void saveActive(std::int32_t active) override { record("saveActive " + std::to_string(active)); }
};

class EngineTest : public ::testing::Test {
protected:
    Settings settings;
    RecordingWorld world;
    ProtectionEngine engine{settings, EnginePorts{world, world, world, world, world, world, world}};

    // Only the state changes here, not the counters; clearing the calls keeps just what the test's
    // own event produces.
    void startIn(ProtectionState state) {
        engine.protectionState = state;
        world.calls.clear();
    }
    // Ticks until the state changes; returns how many ticks that took (or -1).
    int ticksUntilStateChanges(int limit) {
        const ProtectionState before = engine.protectionState;
        for (int i = 1; i <= limit; ++i) {
            // Returns the number of the tick on which the state first differed.
            engine.tick();
            if (engine.protectionState != before) return i;
        }
        return -1;
    }
};

TEST(DelayTables, FollowTheSliderPositions) {
    // Delays in ticks per slider position; the fallback values equal position 4 for locking and
    // position 1 for unlocking.
    const int lock[] = {5, 10, 15, 20, 30, 48, 60, 80, 120, 192};
    const int unlock[] = {1, 2, 5, 10, 15, 20, 25, 30, 40, 50};
    for (int position = 0; position < 10; ++position) {
        EXPECT_EQ(lockDelayTicksFor(position), lock[position]) << position;
        EXPECT_EQ(unlockDelayTicksFor(position), unlock[position]) << position;
    }
    // The slider's last position and any stray stored value fall back to one default.
    for (int other : {10, 11, -1, 1000000, INT32_MIN}) {
        EXPECT_EQ(lockDelayTicksFor(other), 30) << other;
        EXPECT_EQ(unlockDelayTicksFor(other), 2) << other;
    }
}

TEST_F(EngineTest, ASliderMovedDuringACountAppliesToTheCountSoFar) {
    // Ten ticks of absence against 30; the slider then moves to 5 ticks: the next one locks.
    settings.LockTimePhone = 4;
    startIn(ProtectionState::ACTIVE);
    EXPECT_EQ(ticksUntilStateChanges(10), -1);
    // Position 0 needs 5 absent ticks, and ten have already passed, so the very next absent tick
    // locks.
    settings.LockTimePhone = 0;
    EXPECT_EQ(ticksUntilStateChanges(1), 1);
    EXPECT_EQ(engine.protectionState, ProtectionState::LOCKED);

    // Three ticks near against 50; at 5 the fifth near tick unlocks.
    settings.UnlockTimePhone = 9;
    startIn(ProtectionState::LOCKED);
    world.defaultNear = 1;
    EXPECT_EQ(ticksUntilStateChanges(3), -1);
    settings.UnlockTimePhone = 2;
    // Three present ticks, plus two more, reach the 5 needed at position 2.
    EXPECT_EQ(ticksUntilStateChanges(5), 2);
    EXPECT_EQ(engine.protectionState, ProtectionState::ACTIVE);
}

// ---- The transition table, one row per case ----

struct Row {
    const char* name;
    ProtectionState from;
    StateEvent event;
    std::int32_t defaultLogoff;
    std::int32_t optimize;
    int nearAnswer;
    std::string typed;
    ProtectionState to;
    std::vector<std::string> calls;
};

// gtest uses this to name a failing row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class TransitionTable : public EngineTest, public ::testing::WithParamInterface<Row> {};

TEST_P(TransitionTable, RunsTheActionsInOrder) {
    const Row& row = GetParam();
    settings.DefaultLogoff = row.defaultLogoff;
    settings.Optimize = row.optimize;
    // Position 0 unlocks on one near tick but locks only after 5 absent ones, so no single tick
    // from fresh counters locks.
    settings.UnlockTimePhone = 0;  // one near tick unlocks
    settings.LockTimePhone = 0;
    world.defaultNear = row.nearAnswer;
    world.typed = row.typed;
    startIn(row.from);
    engine.dispatchEvent(row.event);
    EXPECT_EQ(engine.protectionState, row.to) << stateName(engine.protectionState);
    EXPECT_THAT(world.calls, ElementsAreArray(row.calls));
}

using PS = ProtectionState;
const StateEvent kTick = StateEvent::tick();
const StateEvent kActivate = StateEvent::command(Command::ACTIVATE);
const StateEvent kInactivate = StateEvent::command(Command::INACTIVATE);
const StateEvent kLockNow = StateEvent::command(Command::LOCK_NOW);
// Only the Enter key makes the engine check the typed password; kLetter shows that any other key
// does nothing.
const StateEvent kEnter = StateEvent::command(Command::PASSWORD_KEY, kEnterKey);
const StateEvent kLetter = StateEvent::command(Command::PASSWORD_KEY, 'a');

// Optimize 1 leaves the mouse hook on after activating. With DefaultLogoff 1 a manual lock ends in
// ACTIVE_MANUALLY. A near answer of 2 counts as absence. The password check is exact, so "Secret"
// fails. Unlocking by phone clears the password before unlockComputer, while unlocking by password
// clears it afterwards.
INSTANTIATE_TEST_SUITE_P(
    Rows, TransitionTable,
    ::testing::Values(
        Row{"InactiveTick", PS::INACTIVE, kTick, 0, 0, 0, "", PS::INACTIVE, {}},
        Row{"InactiveActivate", PS::INACTIVE, kActivate, 0, 0, 0, "", PS::ACTIVE,
            {"startPhoneSearch", "enable Inactive", "disable Active", "enable Lock", "icon closed", "listen off",
             "saveActive 1"}},
        Row{"InactiveActivateOptimized", PS::INACTIVE, kActivate, 0, 1, 0, "", PS::ACTIVE,
            {"startPhoneSearch", "enable Inactive", "disable Active", "enable Lock", "icon closed", "listen on",
             "saveActive 1"}},
        Row{"InactiveIgnoresLock", PS::INACTIVE, kLockNow, 0, 0, 0, "", PS::INACTIVE, {}},
        Row{"InactiveIgnoresInactivate", PS::INACTIVE, kInactivate, 0, 0, 0, "", PS::INACTIVE, {}},
        Row{"InactiveIgnoresPasswordKey", PS::INACTIVE, kEnter, 0, 0, 0, "secret", PS::INACTIVE, {}},
        Row{"ActiveInactivate", PS::ACTIVE, kInactivate, 0, 0, 0, "", PS::INACTIVE,
            {"stopPhoneSearch", "disable Inactive", "enable Active", "disable Lock", "icon open", "saveActive 0"}},
        Row{"ActiveLockNowCover", PS::ACTIVE, kLockNow, 0, 0, 0, "", PS::LOCKED, {"lockComputer"}},
        Row{"ActiveLockNowWindowsLock", PS::ACTIVE, kLockNow, 1, 0, 0, "", PS::ACTIVE_MANUALLY, {"lockComputer"}},
        Row{"ActiveIgnoresActivate", PS::ACTIVE, kActivate, 0, 0, 0, "", PS::ACTIVE, {}},
        Row{"ActiveIgnoresPasswordKey", PS::ACTIVE, kEnter, 0, 0, 0, "secret", PS::ACTIVE, {}},
        Row{"ActiveTickNear", PS::ACTIVE, kTick, 0, 0, 1, "", PS::ACTIVE, {"isPhoneNear", "listen off"}},
        Row{"LockedTickNearUnlocks", PS::LOCKED, kTick, 0, 0, 1, "abc", PS::ACTIVE,
            {"isPhoneNear", "clearPassword", "unlockComputer", "listen off"}},
        Row{"LockedTickAbsent", PS::LOCKED, kTick, 0, 0, 0, "", PS::LOCKED, {"isPhoneNear"}},
        Row{"LockedTickOddAnswerIsAbsent", PS::LOCKED, kTick, 0, 0, 2, "", PS::LOCKED, {"isPhoneNear"}},
        Row{"LockedRightPassword", PS::LOCKED, kEnter, 0, 0, 0, "secret", PS::ACTIVE_MANUALLY,
            {"unlockComputer", "listen on", "clearPassword"}},
        Row{"LockedWrongPassword", PS::LOCKED, kEnter, 0, 0, 0, "Secret", PS::LOCKED,
            {"wrongCoverPassword", "clearPassword"}},
        Row{"LockedOtherKey", PS::LOCKED, kLetter, 0, 0, 0, "secret", PS::LOCKED, {}},
        Row{"LockedIgnoresInactivate", PS::LOCKED, kInactivate, 0, 0, 0, "", PS::LOCKED, {}},
        Row{"LockedIgnoresLockNow", PS::LOCKED, kLockNow, 0, 0, 0, "", PS::LOCKED, {}},
        Row{"LockedIgnoresActivate", PS::LOCKED, kActivate, 0, 0, 0, "", PS::LOCKED, {}},
        Row{"ManualTickNear", PS::ACTIVE_MANUALLY, kTick, 0, 0, 1, "", PS::ACTIVE, {"isPhoneNear", "listen off"}},
        Row{"ManualTickAbsent", PS::ACTIVE_MANUALLY, kTick, 0, 0, 0, "", PS::ACTIVE_MANUALLY, {"isPhoneNear"}},
        Row{"ManualInactivate", PS::ACTIVE_MANUALLY, kInactivate, 0, 0, 0, "", PS::INACTIVE,
            {"stopPhoneSearch", "listen off", "disable Inactive", "enable Active", "disable Lock", "icon open",
             "saveActive 0"}},
        Row{"ManualLockNowCover", PS::ACTIVE_MANUALLY, kLockNow, 0, 0, 0, "", PS::LOCKED,
            {"listen off", "lockComputer"}},
        Row{"ManualLockNowWindowsLock", PS::ACTIVE_MANUALLY, kLockNow, 1, 0, 0, "", PS::ACTIVE_MANUALLY,
            {"listen off", "lockComputer", "listen on"}},
        Row{"ManualIgnoresActivate", PS::ACTIVE_MANUALLY, kActivate, 0, 0, 0, "", PS::ACTIVE_MANUALLY, {}},
        Row{"ManualIgnoresPasswordKey", PS::ACTIVE_MANUALLY, kEnter, 0, 0, 0, "secret", PS::ACTIVE_MANUALLY, {}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// What moves the counts besides the events above: each place that locks starts
// a new run of present ticks, an unlock a new count of absence.
TEST_F(EngineTest, EveryLockStartsANewRunOfPresenceAndAnUnlockANewCountOfAbsence) {
    struct Case {
        const char* what;
        PS from;
        StateEvent event;
    };
    const Case locks[] = {
        {"absence in ACTIVE", PS::ACTIVE, kTick},
        {"Lock in ACTIVE", PS::ACTIVE, kLockNow},
        {"Lock in ACTIVE_MANUALLY", PS::ACTIVE_MANUALLY, kLockNow},
        {"inactivity in ACTIVE_MANUALLY", PS::ACTIVE_MANUALLY, StateEvent::activity(false)},
    };
    // 0 makes the absence lock need 5 ticks and lets the first idle poll lock for inactivity.
    settings.LockTimePhone = 0;
    settings.LockInactivityPhone = 0;
    for (const Case& c : locks) {
        SCOPED_TRACE(c.what);
        startIn(c.from);
        // Four absent ticks make the ACTIVE tick the fifth, which locks; the nonzero counts show
        // the reset.
        engine.absentTicks = 4;
        engine.presentTicks = 3;
        engine.dispatchEvent(c.event);
        EXPECT_EQ(engine.protectionState, PS::LOCKED);
        EXPECT_EQ(engine.presentTicks, 0);
    }
    startIn(PS::LOCKED);
    engine.absentTicks = 7;
    world.typed = "secret";
    // Only the right password leaves LOCKED here, and it zeroes the absence count.
    engine.dispatchEvent(kEnter);
    EXPECT_EQ(engine.protectionState, PS::ACTIVE_MANUALLY);
    EXPECT_EQ(engine.absentTicks, 0);
}

// The program's windows: ticks wait while one is open, and idle time is
// watched again where it matters once the settings window closes.
TEST_F(EngineTest, WindowsOfTheProgramHoldTheTicksAndTheSettingsWindowRestartsTheIdleWatch) {
    startIn(PS::ACTIVE);
    bool openWhileAsked = false;
    // withDialogOpen sets dialogOpen while the callback runs, returns what the callback returns,
    // and clears the flag afterwards.
    EXPECT_TRUE(engine.withDialogOpen([&] { return openWhileAsked = engine.dialogOpen; }));
    EXPECT_TRUE(openWhileAsked);
    EXPECT_FALSE(engine.dialogOpen);
    EXPECT_THROW(engine.withDialogOpen([]() -> bool { throw std::runtime_error("prompt failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(engine.dialogOpen) << "a failing prompt must not leave the ticks held for good";

    struct Case {
        PS state;
        std::int32_t optimize;
        bool chosenPhones;
        std::vector<std::string> calls;
        bool idleRestarts;
    };
    // Closing the settings turns the hook on and restarts the idle count only in ACTIVE with
    // Optimize. The closed padlock comes back only when phones are chosen. ACTIVE_MANUALLY turns
    // the hook on but keeps the idle count, and INACTIVE and LOCKED do nothing.
    const Case cases[] = {
        {PS::ACTIVE, 1, true, {"listen on", "icon closed"}, true},
        {PS::ACTIVE, 0, true, {"icon closed"}, false},
        {PS::ACTIVE, 1, false, {"listen on"}, true},
        {PS::ACTIVE_MANUALLY, 1, true, {"listen on"}, false},
        {PS::INACTIVE, 1, true, {}, false},
        {PS::LOCKED, 1, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(stateName(c.state)) + " optimize " + std::to_string(c.optimize));
        settings.Optimize = c.optimize;
        world.chosenPhones = c.chosenPhones;
        startIn(c.state);
        engine.dialogOpened();
        engine.tick();
        EXPECT_THAT(world.calls, IsEmpty()) << "a tick under an open window does nothing";
        // Set after the held tick, so a restart to 0 is visible.
        engine.idleTicks = 12;
        engine.dialogClosed();
        engine.settingsClosed();
        EXPECT_EQ(world.calls, c.calls);
        EXPECT_EQ(engine.idleTicks, c.idleRestarts ? 0 : 12);
        EXPECT_EQ(engine.protectionState, c.state);
    }
}

TEST_F(EngineTest, ActivateWithoutChosenPhonesKeepsTheOpenPadlock) {
    world.chosenPhones = false;
    startIn(PS::INACTIVE);
    engine.dispatchEvent(kActivate);
    // Without chosen phones no "icon closed" is sent, unlike the InactiveActivate row.
    EXPECT_THAT(world.calls, ElementsAre("startPhoneSearch", "enable Inactive", "disable Active", "enable Lock",
                                         "listen off", "saveActive 1"));
}

// In ACTIVE, an activity event without input changes nothing; input zeroes the idle and absence
// counts, and neither calls a port.
TEST_F(EngineTest, ActiveActivityWithInputRestartsBothCounts) {
    startIn(PS::ACTIVE);
    engine.idleTicks = 12;
    engine.absentTicks = 3;
    engine.dispatchEvent(StateEvent::activity(false));
    EXPECT_EQ(engine.idleTicks, 12);
    EXPECT_EQ(engine.absentTicks, 3);
    engine.dispatchEvent(StateEvent::activity(true));
    EXPECT_EQ(engine.idleTicks, 0);
    EXPECT_EQ(engine.absentTicks, 0);
    EXPECT_EQ(engine.protectionState, PS::ACTIVE);
    EXPECT_THAT(world.calls, IsEmpty());
}

// In ACTIVE_MANUALLY, input zeroes inactiveTicks every time but idleTicks only while it is below
// 30. An event without input adds one inactive tick.
TEST_F(EngineTest, ManualActivityRules) {
    settings.LockInactivityPhone = 1;
    startIn(PS::ACTIVE_MANUALLY);
    engine.inactiveTicks = 7;
    engine.idleTicks = 29;
    engine.dispatchEvent(StateEvent::activity(true));
    EXPECT_EQ(engine.inactiveTicks, 0);
    EXPECT_EQ(engine.idleTicks, 0);

    engine.idleTicks = 30;  // from 30 on input no longer restarts the idle count
    engine.dispatchEvent(StateEvent::activity(true));
    EXPECT_EQ(engine.idleTicks, 30);

    engine.dispatchEvent(StateEvent::activity(false));
    EXPECT_EQ(engine.inactiveTicks, 1);
    EXPECT_THAT(world.calls, IsEmpty());
}

TEST_F(EngineTest, InactivityTimeoutLocksBehindTheCoverOrWindowsLock) {
    for (std::int32_t defaultLogoff : {0, 1}) {
        settings.DefaultLogoff = defaultLogoff;
        // Position 2 makes 120 ticks, so one more tick after 119 reaches the limit.
        settings.LockInactivityPhone = 2;
        startIn(PS::ACTIVE_MANUALLY);
        engine.inactiveTicks = 119;
        engine.dispatchEvent(StateEvent::activity(false));
        // The cover path stays LOCKED with the count at 120. The Windows lock returns to
        // ACTIVE_MANUALLY, turns the hook back on and restarts the count.
        if (defaultLogoff == 0) {
            EXPECT_EQ(engine.protectionState, PS::LOCKED);
            EXPECT_THAT(world.calls, ElementsAre("lockComputer", "listen off"));
            EXPECT_EQ(engine.inactiveTicks, 120);
        } else {
            EXPECT_EQ(engine.protectionState, PS::ACTIVE_MANUALLY);
            EXPECT_THAT(world.calls, ElementsAre("lockComputer", "listen off", "listen on"));
            EXPECT_EQ(engine.inactiveTicks, 0);
        }
    }
}

// ---- Start-up ----

TEST_F(EngineTest, InitialStateFollowsTheActiveSetting) {
    settings.Active = 1;
    settings.Optimize = 1;
    engine.absentTicks = 4;
    // Entering ACTIVE with Optimize only turns the hook on and zeroes absentTicks, without
    // touching the tray.
    engine.enterInitialState();
    EXPECT_EQ(engine.protectionState, PS::ACTIVE);
    EXPECT_EQ(engine.absentTicks, 0);
    EXPECT_THAT(world.calls, ElementsAre("listen on"));

    // Any value other than 1, including 2 and -1, starts INACTIVE with the full tray update.
    for (std::int32_t active : {0, 2, -1}) {
        world.calls.clear();
        settings.Active = active;
        engine.enterInitialState();
        EXPECT_EQ(engine.protectionState, PS::INACTIVE) << active;
        EXPECT_THAT(world.calls,
                    ElementsAre("listen off", "disable Inactive", "enable Active", "disable Lock", "icon open"));
    }
}

// ---- The tick ----

TEST_F(EngineTest, SecureDesktopPausesTicksAndTheFirstAbsenceAfterItCannotLock) {
    settings.LockTimePhone = 0;  // 5 ticks
    startIn(PS::ACTIVE);
    engine.absentTicks = 4;  // the next absent tick would lock
    world.desktopLocked = true;
    // A locked desktop sets a pause of five ticks. Each later tick counts it down, and -1 marks
    // the pause as over.
    engine.tick();
    EXPECT_EQ(engine.pauseTicks, 5);
    world.desktopLocked = false;
    const int expected[] = {4, 3, 2, 1, -1};  // five ticks without any event
    for (int value : expected) {
        engine.tick();
        EXPECT_EQ(engine.pauseTicks, value);
    }
    EXPECT_THAT(world.calls, IsEmpty()) << "paused ticks dispatch nothing";

    // Five absent ticks reach the delay, yet this tick may not lock: it only uses up the -1 mark.
    engine.tick();  // first tick after the pause: counts, but never locks
    EXPECT_EQ(engine.protectionState, PS::ACTIVE);
    EXPECT_EQ(engine.absentTicks, 5);
    EXPECT_EQ(engine.pauseTicks, 0);
    engine.tick();
    EXPECT_EQ(engine.protectionState, PS::LOCKED);
}

// Near ticks leave the -1 mark alone; only an absent tick in ACTIVE uses it up, setting it to 0.
TEST_F(EngineTest, PauseEndMarkIsKeptUntilAnAbsentActiveTickUsesIt) {
    startIn(PS::ACTIVE);
    engine.pauseTicks = -1;
    world.defaultNear = 1;
    engine.tick();
    EXPECT_EQ(engine.pauseTicks, -1);
    world.defaultNear = 0;
    engine.tick();
    EXPECT_EQ(engine.pauseTicks, 0);
}

TEST_F(EngineTest, OpenDialogMakesTicksInert) {
    startIn(PS::ACTIVE_MANUALLY);
    engine.dialogOpen = true;
    engine.inactiveTicks = 40;
    // While a window is open, a tick clears the inactivity count and calls no port.
    engine.tick();
    EXPECT_EQ(engine.inactiveTicks, 0);
    EXPECT_THAT(world.calls, IsEmpty());
}

TEST_F(EngineTest, TickPollsActivityOnlyWhereIdleTimeMatters) {
    struct Case {
        PS state;
        std::int32_t optimize;
        bool polls;
    };
    // Activity is polled in ACTIVE only with Optimize, and in ACTIVE_MANUALLY whatever Optimize
    // is.
    const Case cases[] = {{PS::INACTIVE, 1, false},      {PS::ACTIVE, 0, false}, {PS::ACTIVE, 1, true},
                          {PS::ACTIVE_MANUALLY, 0, true}, {PS::LOCKED, 1, false}};
    for (const Case& c : cases) {
        settings.Optimize = c.optimize;
        startIn(c.state);
        engine.tick();
        ASSERT_EQ(engine.protectionState, c.state);
        const bool polled = std::find(world.calls.begin(), world.calls.end(), "getActivity") != world.calls.end();
        EXPECT_EQ(polled, c.polls) << stateName(c.state) << " optimize " << c.optimize;
    }
}

TEST_F(EngineTest, LockedTickKeepsTheCoverOnTopAndMovesTheSmallPicture) {
    settings.LockTimePhone = 0;
    startIn(PS::ACTIVE);
    engine.absentTicks = 4;
    settings.Background = 1;
    engine.tick();  // locks on this tick, and already keeps the cover up
    // The cover is kept up on the very tick that locks. moveBackground runs only while Background
    // is 1, and lockedTick runs once per locked tick.
    EXPECT_THAT(world.calls, ElementsAre("isPhoneNear", "lockComputer", "allwaysOnTop", "focusCover",
                                         "moveBackground"));
    EXPECT_EQ(world.lockedTicks, 1) << "the sequences keep their own watch over the lock";
    settings.Background = 0;
    world.calls.clear();
    engine.tick();
    EXPECT_THAT(world.calls, ElementsAre("isPhoneNear", "allwaysOnTop", "focusCover"));
}

// ---- Resulting timings ----

TEST_F(EngineTest, LocksAfterTheLockDelayOfAbsence) {
    // Position 10 falls back to 30 ticks; after the lock absentTicks is 0 again.
    const std::pair<std::int32_t, int> cases[] = {{0, 5}, {4, 30}, {9, 192}, {10, 30}};
    for (const auto& [position, ticks] : cases) {
        settings.LockTimePhone = position;
        startIn(PS::ACTIVE);
        engine.absentTicks = 0;
        EXPECT_EQ(ticksUntilStateChanges(500), ticks) << position;
        EXPECT_EQ(engine.protectionState, PS::LOCKED);
        EXPECT_EQ(engine.absentTicks, 0);
    }
}

TEST_F(EngineTest, SecondsBetweenTwoPassesWithThePhoneCountAsAbsence) {
    settings.LockTimePhone = 0;  // 5 ticks
    startIn(PS::ACTIVE);
    // A pass every 6 ticks: the 5 ticks between passes are enough to lock.
    world.nearAnswers = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(ticksUntilStateChanges(20), 6);
    // A pass every 5 ticks keeps the workstation open.
    startIn(PS::ACTIVE);
    // One near answer in every five leaves at most four absent ticks in a row, one short of the
    // delay.
    for (int pass = 0; pass < 10; ++pass) world.nearAnswers.insert(world.nearAnswers.end(), {1, 0, 0, 0, 0});
    EXPECT_EQ(ticksUntilStateChanges(50), -1);
}

TEST_F(EngineTest, UnlocksAfterConsecutiveNearTicksOnly) {
    settings.UnlockTimePhone = 2;  // 5 ticks of 100 ms
    startIn(PS::LOCKED);
    // Four near ticks, a gap that resets the count, then four more: still one short of 5.
    world.nearAnswers = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    EXPECT_EQ(ticksUntilStateChanges(9), -1) << "a gap restarts the count";
    world.nearAnswers = {1};
    EXPECT_EQ(ticksUntilStateChanges(1), 1);
    EXPECT_EQ(engine.protectionState, PS::ACTIVE);
    // The count that unlocked stays at 5 after the unlock.
    EXPECT_EQ(engine.presentTicks, 5);
}

TEST_F(EngineTest, OptimizeTestsPresenceOnlyAfterThirtyIdleTicks) {
    settings.Optimize = 1;
    settings.LockTimePhone = 0;
    startIn(PS::ACTIVE);
    // Input on every tick: presence is never even asked.
    for (int i = 0; i < 100; ++i) {
        world.activity.push_back(true);
        engine.tick();
    }
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "isPhoneNear"), 0);
    EXPECT_EQ(engine.protectionState, PS::ACTIVE);
    // No input: 29 idle ticks, then 5 absent ticks lock.
    EXPECT_EQ(ticksUntilStateChanges(100), 29 + 5);
}

TEST_F(EngineTest, OptimizeInManualStateTestsThePhoneAtMostEveryThirtyTicks) {
    settings.Optimize = 1;
    // A large inactivity setting keeps the inactivity lock out of the 90 ticks.
    settings.LockInactivityPhone = 100;
    startIn(PS::ACTIVE_MANUALLY);
    for (int i = 0; i < 90; ++i) engine.tick();
    // 90 ticks with one question per 30 give exactly 3.
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "isPhoneNear"), 3);
}

TEST_F(EngineTest, InactivityLockAfterMinutesWithoutInput) {
    settings.LockInactivityPhone = 1;
    startIn(PS::ACTIVE_MANUALLY);
    // Each unit of the setting is 60 ticks without input.
    EXPECT_EQ(ticksUntilStateChanges(200), 60);
    EXPECT_EQ(engine.protectionState, PS::LOCKED);

    settings.LockInactivityPhone = 0;  // the first idle poll locks
    startIn(PS::ACTIVE_MANUALLY);
    engine.inactiveTicks = 0;
    EXPECT_EQ(ticksUntilStateChanges(5), 1);
}

TEST_F(EngineTest, WithNoChosenPhoneTheAnswerIsAlwaysNearSoNothingLocks) {
    world.defaultNear = 1;  // what presence polling answers without chosen phones
    settings.LockTimePhone = 0;
    startIn(PS::ACTIVE);
    // 300 ticks are far beyond the 5-tick delay.
    EXPECT_EQ(ticksUntilStateChanges(300), -1);
}

TEST_F(EngineTest, PasswordThenPhoneLeadsBackToActive) {
    startIn(PS::LOCKED);
    world.typed = "wrong";
    engine.dispatchEvent(kEnter);
    EXPECT_EQ(engine.protectionState, PS::LOCKED);
    world.typed = "secret";
    engine.dispatchEvent(kEnter);
    EXPECT_EQ(engine.protectionState, PS::ACTIVE_MANUALLY);
    world.nearAnswers = {1};
    engine.tick();
    EXPECT_EQ(engine.protectionState, PS::ACTIVE);
}

// ---- Errors inside a handler keep its state ----

struct FailureCase {
    const char* name;
    const char* failing;
    PS from;
    StateEvent event;
    std::vector<std::string> done;  // what ran up to and including the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class HandlerFailure : public EngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HandlerFailure, StopsThereAndKeepsTheState) {
    const FailureCase& c = GetParam();
    settings.LockTimePhone = 0;
    settings.UnlockTimePhone = 0;
    // A near answer in LOCKED and four prior absent ticks in ACTIVE make each tick reach its
    // action. "wrong" sends Enter down the wrong-password path.
    world.defaultNear = c.from == PS::LOCKED ? 1 : 0;
    world.typed = "wrong";
    world.throwOn = c.failing;
    startIn(c.from);
    engine.absentTicks = 4;
    // dispatchEvent must catch the thrown error, since the test body expects no exception.
    engine.dispatchEvent(c.event);
    EXPECT_EQ(engine.protectionState, c.from);
    EXPECT_THAT(world.calls, ElementsAreArray(c.done));
}

// Each list ends at the failing call, because record logs before throwing. Nothing after it runs,
// so the password is not cleared after a failed wrongCoverPassword.
INSTANTIATE_TEST_SUITE_P(
    Handlers, HandlerFailure,
    ::testing::Values(
        FailureCase{"LockOnAbsenceInActive", "lockComputer", PS::ACTIVE, kTick, {"isPhoneNear", "lockComputer"}},
        FailureCase{"SaveOnInactivate", "saveActive 0", PS::ACTIVE, kInactivate,
                    {"stopPhoneSearch", "disable Inactive", "enable Active", "disable Lock", "icon open",
                     "saveActive 0"}},
        FailureCase{"WrongPasswordWhileLocked", "wrongCoverPassword", PS::LOCKED, kEnter, {"wrongCoverPassword"}},
        FailureCase{"UnlockOnPhoneNear", "unlockComputer", PS::LOCKED, kTick, {"isPhoneNear", "clearPassword", "unlockComputer"}},
        FailureCase{"LockNowInManual", "lockComputer", PS::ACTIVE_MANUALLY, kLockNow, {"listen off", "lockComputer"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A lock whose cover could not be shown has undone itself: every place that
// locks stays where it was, and the inactivity watch starts again.
TEST_F(EngineTest, ALockWithoutCoverKeepsTheStateItCameFrom) {
    struct Case {
        const char* what;
        PS from;
        StateEvent event;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"absence in ACTIVE", PS::ACTIVE, kTick, {"isPhoneNear", "lockComputer"}},
        {"Lock in ACTIVE", PS::ACTIVE, kLockNow, {"lockComputer"}},
        {"Lock in ACTIVE_MANUALLY", PS::ACTIVE_MANUALLY, kLockNow, {"listen off", "lockComputer", "listen on"}},
        {"inactivity in ACTIVE_MANUALLY", PS::ACTIVE_MANUALLY, StateEvent::activity(false),
         {"lockComputer", "listen on"}},
    };
    settings.LockTimePhone = 0;
    // At position 1, 60 ticks are needed and 59 are already counted, so the activity event reaches
    // the inactivity lock.
    settings.LockInactivityPhone = 1;
    world.coverFails = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startIn(c.from);
        engine.absentTicks = 4;
        engine.inactiveTicks = 59;
        engine.dispatchEvent(c.event);
        EXPECT_EQ(engine.protectionState, c.from);
        EXPECT_EQ(world.calls, c.calls);
        // Back in ACTIVE_MANUALLY, the hook is on again and the inactivity count restarts at 0.
        if (c.from == PS::ACTIVE_MANUALLY) {
            EXPECT_EQ(engine.inactiveTicks, 0);
        }
    }
}

TEST_F(EngineTest, AFailedLogoffLeavesTheCoverPasswordInTheBox) {
    world.throwOn = "wrongCoverPassword";
    world.typed = "wrong";
    startIn(PS::LOCKED);
    engine.dispatchEvent(kEnter);
    // clearPassword comes after wrongCoverPassword, so the throw leaves the typed text.
    EXPECT_EQ(world.typed, "wrong");
}

}  // namespace
}  // namespace fernshade

namespace fernshade {
namespace {

// Passes come far less often than locked ticks; each is consumed by one answer.
class PassWorld : public RecordingWorld {
public:
    bool waiting = false;
    // Tells the engine that a pass is still under way, so a 0 answer meanwhile is no news of
    // absence.
    bool awaitingPass() const override { return waiting; }
};

class UnlockBetweenPasses : public ::testing::Test {
protected:
    Settings settings;
    PassWorld world;
    ProtectionEngine engine{settings, EnginePorts{world, world, world, world, world, world, world}};

    // One locked tick; `pass` says whether a pass came since the previous tick
    // and whether it held the phone.
    void tick(std::optional<bool> pass) {
        // A pass replaces the queued answer and ends the wait. Without a pass the answer is 0 and
        // the wait stays as it was.
        if (pass) {
            world.nearAnswers = {*pass ? 1 : 0};
            world.waiting = false;
        } else {
            world.nearAnswers = {0};
        }
        engine.tick();
        // After a pass that held the phone, the engine is told to wait for the next one.
        if (pass && *pass) world.waiting = true;
    }
};

TEST_F(UnlockBetweenPasses, APhoneSeenInEveryPassUnlocksAfterTheDelay) {
    // Position 3 needs 10 present ticks. They keep counting through the silent ticks between
    // passes, so the tenth tick unlocks.
    settings.UnlockTimePhone = 3;  // 10 ticks of 100 ms
    engine.protectionState = ProtectionState::LOCKED;
    int ticks = 0;
    while (engine.protectionState == ProtectionState::LOCKED && ticks < 100) {
        tick(ticks % 5 == 0 ? std::optional<bool>(true) : std::nullopt);  // a pass every 500 ms
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(engine.protectionState, ProtectionState::ACTIVE);
}

TEST_F(UnlockBetweenPasses, APassWithoutThePhoneOrTooLongASilenceRestartsTheCount) {
    settings.UnlockTimePhone = 3;
    engine.protectionState = ProtectionState::LOCKED;
    tick(true);
    for (int i = 0; i < 4; ++i) tick(std::nullopt);
    // The pass that held the phone and the four silent ticks after it make 5.
    EXPECT_EQ(engine.presentTicks, 5);
    // A pass without the phone ends the run at once.
    tick(false);
    EXPECT_EQ(engine.presentTicks, 0);

    settings.UnlockTimePhone = 9;  // 50 ticks: longer than any wait for a pass
    tick(true);
    // Silence up to kPassGapTicks still counts as presence; one tick more restarts the count, and
    // the lock stays.
    for (int i = 0; i < kPassGapTicks; ++i) tick(std::nullopt);
    EXPECT_EQ(engine.presentTicks, 1 + kPassGapTicks) << "still waiting for the next pass";
    tick(std::nullopt);
    EXPECT_EQ(engine.presentTicks, 0);
    EXPECT_EQ(engine.protectionState, ProtectionState::LOCKED);
}

}  // namespace
}  // namespace fernshade
