// The keyboard hook's decisions, fed key events in order as the hook sees them.
#include "lockscreen/hook_refresh.h"
#include "lockscreen/key_decisions.h"

#include <gtest/gtest.h>

#include <optional>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace fernshade::keyblock {
namespace {

// Keys Windows reports as held before the hook saw anything of them.
std::set<unsigned> heldBeforeHook;
// KeyTracker asks this whether Windows reports a key held; it answers from heldBeforeHook, which
// each user fills and must clear, since the set outlives the test.
bool windowsHeld(unsigned key) { return heldBeforeHook.count(key) != 0; }

// Letter keys have the virtual-key codes of their upper-case ASCII letters.
constexpr unsigned kD = 'D', kR = 'R', kA = 'A';

struct Event {
    unsigned key;
    bool down;
    bool swallowed;  // what the hook must answer
};

// heldBefore fills heldBeforeHook; blocking is the state before the first event.
struct Sequence {
    const char* name;
    std::set<unsigned> heldBefore;
    bool blocking;
    std::vector<Event> events;
};

// Feeds the events in order; a block switch is the key 0 with down = the new state.
std::string replay(const Sequence& sequence) {
    heldBeforeHook = sequence.heldBefore;
    KeyTracker tracker(windowsHeld);
    bool blocking = sequence.blocking;
    std::string wrong;
    int n = 0;
    for (const Event& e : sequence.events) {
        ++n;
        if (e.key == 0) {
            blocking = e.down;
            continue;
        }
        // A press is judged with the modifiers the tracker knows, with false for the hook's own
        // Alt flag; a release takes only the key.
        const bool swallowed =
            e.down ? tracker.press(e.key, blocking, tracker.modifiers(false)) : tracker.release(e.key);
        // Each wrong answer is added as " #n down key" or " #n up key", so one EXPECT reports all
        // of them.
        if (swallowed != e.swallowed)
            wrong += " #" + std::to_string(n) + (e.down ? " down " : " up ") + std::to_string(e.key);
    }
    heldBeforeHook.clear();
    return wrong;
}

// Key 0 is no key here: on and off only switch blocking.
constexpr Event on{0, true, false}, off{0, false, false};

TEST(KeyTracker, AReleaseFollowsThePressWindowsSawAndNoOther) {
    // A swallowed press keeps its repeats and release swallowed, even after blocking ends; a press
    // Windows saw, before the lock or before the hook, keeps its repeats and release passing.
    // While the Windows key, Alt or Ctrl is held that way, the keys it would combine with are
    // swallowed until it goes up.
    const Sequence sequences[] = {
        {"Windows key held across the lock: repeats and release reach Windows, letters do not",
         {},
         false,
         {{vk::LWin, true, false}, on, {vk::LWin, true, false}, {vk::LWin, true, false}, {kD, true, true},
          {kD, false, true}, {kR, true, true}, {kR, false, true}, {vk::LWin, false, false}, {kD, true, false},
          {kD, false, false}}},
        {"Windows key held since before the hook was installed",
         {vk::RWin},
         true,
         {{kA, true, true}, {kA, false, true}, {vk::RWin, false, false}, {kA, true, false}, {kA, false, false}}},
        {"Windows key pressed while locked: swallowed with its repeats and release; letters pass",
         {},
         true,
         {{vk::LWin, true, true}, {vk::LWin, true, true}, {kD, true, false}, {kD, false, false},
          {vk::LWin, false, true}}},
        {"press swallowed, blocking off before the release: the release is swallowed too",
         {},
         true,
         {{vk::LWin, true, true}, off, {vk::LWin, true, true}, {vk::LWin, false, true}, {vk::LWin, true, false},
          {vk::LWin, false, false}}},
        {"Alt held across the lock: Tab, Esc, F4 and Space swallowed, Alt's release passes",
         {},
         false,
         {{vk::LMenu, true, false}, on, {vk::LMenu, true, false}, {vk::Tab, true, true}, {vk::Tab, false, true},
          {vk::Escape, true, true}, {vk::Escape, false, true}, {vk::F4, true, true}, {vk::F4, false, true},
          {vk::Space, true, true}, {vk::Space, false, true}, {vk::LMenu, false, false}, {vk::Tab, true, false},
          {vk::Tab, false, false}}},
        {"Ctrl held since before the hook: Esc swallowed",
         {vk::RControl},
         true,
         {{vk::Escape, true, true}, {vk::Escape, false, true}, {vk::RControl, false, false},
          {vk::Escape, true, false}, {vk::Escape, false, false}}},
        {"a letter held across the lock keeps repeating into the cover",
         {},
         false,
         {{kA, true, false}, on, {kA, true, false}, {kA, true, false}, {kA, false, false}}},
        {"a release without any press is passed on",
         {},
         true,
         {{kA, false, false}, {vk::LWin, false, false}}},
        {"blocking off: nothing is swallowed, Windows key shortcuts included",
         {},
         false,
         {{vk::LWin, true, false}, {kD, true, false}, {kD, false, false}, {vk::LWin, false, false},
          {vk::LMenu, true, false}, {vk::Tab, true, false}, {vk::Tab, false, false}, {vk::LMenu, false, false}}},
    };
    for (const Sequence& sequence : sequences) EXPECT_EQ(replay(sequence), "") << sequence.name;
}

TEST(KeyTracker, ModifiersComeFromTheEventsSeenThenFromWindows) {
    heldBeforeHook = {vk::LShift};
    KeyTracker tracker(windowsHeld);
    EXPECT_TRUE(tracker.modifiers(false).shift) << "held before the hook: Windows' state counts";
    tracker.release(vk::LShift);
    EXPECT_FALSE(tracker.modifiers(false).shift) << "the hook saw it go up, whatever Windows says";
    // The press is made with blocking on and no modifiers.
    tracker.press(vk::RMenu, true, {});
    EXPECT_TRUE(tracker.modifiers(false).alt);
    tracker.release(vk::RMenu);
    EXPECT_FALSE(tracker.modifiers(false).alt);
    // modifiers(true) reports Alt from the hook's own flag even though the tracker saw the Alt key
    // go up.
    EXPECT_TRUE(tracker.modifiers(true).alt) << "the hook's own Alt flag";
    tracker.press(vk::LControl, true, {});
    EXPECT_TRUE(tracker.modifiers(false).ctrl);
    heldBeforeHook.clear();
}

TEST(LeadsAwayFromCover, ShellKeysAlwaysSwitchersOnlyWithTheirModifiers) {
    // The braced values set alt, ctrl and shift in that order.
    const Modifiers none, alt{true, false, false}, ctrl{false, true, false}, shift{false, false, true};
    for (unsigned key : {vk::LWin, vk::RWin, vk::Apps, vk::Sleep, vk::BrowserBack, vk::BrowserHome, vk::LaunchMail,
                         vk::LaunchApp2})
        EXPECT_TRUE(leadsAwayFromCover(key, none)) << key;
    // Volume and media keys change nothing on the screen.
    for (unsigned key : {0xADu, 0xAEu, 0xAFu, 0xB0u, 0xB3u}) EXPECT_FALSE(leadsAwayFromCover(key, none)) << key;
    // Alt+Tab, Alt+F4, Alt+F6 and Alt+Space lead away; with Ctrl or no modifier they do not.
    for (unsigned key : {vk::Tab, vk::F4, vk::F6, vk::Space}) {
        EXPECT_TRUE(leadsAwayFromCover(key, alt)) << key;
        EXPECT_FALSE(leadsAwayFromCover(key, ctrl)) << key;
        EXPECT_FALSE(leadsAwayFromCover(key, none)) << key;
    }
    EXPECT_TRUE(leadsAwayFromCover(vk::Escape, alt));
    EXPECT_TRUE(leadsAwayFromCover(vk::Escape, ctrl));
    EXPECT_FALSE(leadsAwayFromCover(vk::Escape, shift));
    for (unsigned key : {unsigned{'A'}, unsigned{'7'}, 0x0Du, 0x08u, vk::LShift, vk::LControl, vk::LMenu})
        EXPECT_FALSE(leadsAwayFromCover(key, ctrl)) << key;
}

// While blocked the hook is put back within a locked tick; unblocked only after
// a key event, and with neither the hook thread sleeps.
TEST(HookRefresh, WhenTheKeyboardHookIsPutBack) {
    struct Case {
        bool blocking;
        bool keySeen;
        // The wait in ms until the hook is put back, or none.
        std::optional<unsigned> next;
    };
    // Blocking puts it back every 100 ms whether or not a key was seen; unblocked, 1000 ms after a
    // key event, else never.
    const Case cases[] = {
        {true, false, 100u},
        {true, true, 100u},
        {false, true, 1000u},
        {false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextHookRefresh(c.blocking, c.keySeen), c.next) << c.blocking << c.keySeen;
    }
}

}  // namespace
}  // namespace fernshade::keyblock
