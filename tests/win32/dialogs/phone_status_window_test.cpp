// The phone status window under Wine for a scripted world: a real presence
// history fed page by page, read back from the window's own controls while
// it updates itself, as a person would read it.
#include "engine/win32/phone_status_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "text_fit_check.h"

namespace fernshade::testing {
namespace {

using namespace std::chrono_literals;

const std::string kPhone = "00:1A:7D:DA:71:13";
const std::string kOther = "00:1A:7D:DA:71:99";

// The world the window shows: phones, their pages, the lock slider. Changed by
// the driver thread while the window asks for it on its own.
class ScriptedWorld {
public:
    ScriptedWorld() {
        choose(kPhone, "Test phone");
        choose(kOther, "");
    }
    void choose(const std::string& address, const std::string& name) {
        std::lock_guard lock(mutex_);
        clsFavorite phone;
        phone.sFavoriteAddress = address;
        phone.sFavoriteName = name;
        phones_.add(phone);
        setPhones();
    }
    void remove(const std::string& address) {
        std::lock_guard lock(mutex_);
        phones_.remove(address);
        setPhones();
    }
    // A page that ended `ago` before now.
    void page(const std::string& address, bool answered, std::chrono::milliseconds took,
              std::chrono::milliseconds ago) {
        history_.recordPage(address, answered, took, std::chrono::steady_clock::now() - ago);
    }
    PhoneStatus status() {
        std::lock_guard lock(mutex_);
        return phoneStatus(history_, phones_, lockPosition, std::chrono::steady_clock::now());
    }
    std::int32_t lockPosition = 1;  // 10 s

private:
    void setPhones() {
        std::vector<std::string> addresses;
        for (const clsFavorite& phone : phones_) addresses.push_back(phone.sFavoriteAddress);
        history_.setPhones(addresses);
    }

    std::mutex mutex_;
    FavoriteCollection phones_;
    PresenceHistory history_;
};

HWND owner() { return testOwner(); }

HWND waitForStatusWindow(DWORD thread) {
    HWND found = nullptr;
    waitUntil([&] {
        for (HWND window : topWindowsOf(thread))
            if (IsWindowVisible(window) && textOf(window) == win32::kPhoneStatusTitle) found = window;
        return found != nullptr;
    });
    return found;
}

// Every text the window shows, in creation order: what a person reads.
std::vector<std::string> textsOf(HWND window) {
    std::vector<std::string> texts;
    for (HWND child : childrenOf(window)) {
        const std::string text = textOf(child);
        if (!text.empty() && IsWindowVisible(child)) texts.push_back(text);
    }
    return texts;
}

bool shows(HWND window, const std::string& text) {
    const auto texts = textsOf(window);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(PhoneStatusWindow, ShowsTheRowsAndTheSentenceAndFollowsTheWorldLive) {
    ScriptedWorld world;
    // Test phone: answered 20 s ago after 0.8 s, missed twice, answered 3 s
    // ago after 1.2 s: 8.4 s without an answer beside a 10 s delay.
    world.page(kPhone, true, 800ms, 20s);
    world.page(kPhone, false, 5120ms, 16s);
    world.page(kPhone, false, 5120ms, 12s);
    world.page(kPhone, true, 1200ms, 11600ms);
    world.page(kOther, false, 5120ms, 6s);
    win32::PhoneStatusWindow window([&] { return world.status(); });

    std::vector<std::string> first;
    std::vector<std::string> problems{"(not shown)"};
    bool wentAway = false;
    bool oneRowLeft = false;
    bool timerGone = false;
    withDriver([&] { window.show(owner()); },
               [&](DialogDriver&) {
                   HWND shown = waitForStatusWindow(GetWindowThreadProcessId(owner(), nullptr));
                   if (!shown) return;
                   first = textsOf(shown);
                   problems = textFitProblems(shown);
                   saveScreenshot(shown, "phone-status");

                   // The phone leaves: its next page fails, and the window says so
                   // within about a second, without being asked.
                   world.page(kPhone, false, 5120ms, 0ms);
                   wentAway = waitUntil([&] { return shows(shown, "Away") && !shows(shown, "Near"); }, 5000);

                   // A phone removed while shown: the window is laid out again with one row.
                   world.remove(kOther);
                   oneRowLeft = waitUntil([&] {
                       HWND again = waitForStatusWindow(GetWindowThreadProcessId(owner(), nullptr));
                       return again && !shows(again, kOther) && shows(again, "Test phone (" + kPhone + ")");
                   }, 5000);
                   HWND last = waitForStatusWindow(GetWindowThreadProcessId(owner(), nullptr));
                   if (!last) return;
                   PostMessageA(last, WM_KEYDOWN, VK_ESCAPE, 1);  // Escape closes it
                   DialogDriver::waitGone(last);
                   // Closed, it has no window and so no timer left to tick.
                   timerGone = waitUntil([&] { return !IsWindow(last); });
               });

    std::vector<std::string> expected{
        "Longest silence in the last hour: 8.4 s. Your lock delay: 10 s. To keep 2 s to spare, set the lock slider "
        "to 15 s (its 3rd mark from the left).",
        "Test phone (00:1A:7D:DA:71:13)",
        "Near",
        "Last answer: 11 s ago, after 1.2 s",  // or 12 s, read a second later: see below
        "Last 10 minutes: 2 pages answered, 2 missed",
        kOther,
        "Away",
        "No answer yet",
        "Last 10 minutes: 0 pages answered, 1 missed",
        "Close",
    };
    // The window may have ticked once before it was read.
    for (std::string& text : first)
        if (text == "Last answer: 12 s ago, after 1.2 s") text = "Last answer: 11 s ago, after 1.2 s";
    // The frames lie beneath the other controls, so the order is not the creation's.
    std::sort(first.begin(), first.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(first, expected);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_TRUE(wentAway);
    EXPECT_TRUE(oneRowLeft);
    EXPECT_TRUE(timerGone);
    EXPECT_FALSE(window.exists());
    EXPECT_TRUE(IsWindowEnabled(owner()));
}

// Also run at 120, 144 and 192 dpi (tests/win32/at_dpi.sh), as every EveryWordFits test is.
TEST(PhoneStatusWindow, EveryWordFitsWithoutPhonesOrPages) {
    struct Case {
        bool phones;
        std::string sentence;
    };
    for (const Case& c : {Case{false, "No phone is chosen. Your lock delay: 48 s."},
                          Case{true, "No chosen phone has been paged yet. Your lock delay: 48 s."}}) {
        FavoriteCollection phones;
        if (c.phones) {
            clsFavorite phone;
            phone.sFavoriteAddress = kPhone;
            phones.add(phone);
        }
        PresenceHistory history;
        win32::PhoneStatusWindow window(
            [&] { return phoneStatus(history, phones, 5, std::chrono::steady_clock::now()); });
        std::vector<std::string> texts;
        std::vector<std::string> problems{"(not shown)"};
        withDriver([&] { window.show(owner()); },
                   [&](DialogDriver&) {
                       HWND shown = waitForStatusWindow(GetWindowThreadProcessId(owner(), nullptr));
                       if (!shown) return;
                       texts = textsOf(shown);
                       problems = textFitProblems(shown);
                       DialogDriver::click(childByCaption(shown, "Button", "Close"));
                       DialogDriver::waitGone(shown);
                   });
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), c.sentence);
        EXPECT_EQ(problems, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace fernshade::testing
