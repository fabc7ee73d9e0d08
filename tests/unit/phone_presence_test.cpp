/*
 * Tests PhonePresence against a simulated radio whose world is a text script in a temporary
 * folder, with callbacks queued on a manual dispatcher. The fixture wires reader, radio, discovery
 * and sender, polling over the chosen favorites, and finally the presence object. Before
 * bind(polling, sender), the presence answers not near and starts nothing. After it,
 * startPhoneSearch sets the sender paging the chosen phones, and each pass arrives only when the
 * test drains the dispatcher. cannotStart counts the callback run when a start is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluetooth/phone_presence.h"
#include "bluetooth/presence_history.h"
#include "bluetooth/simulated_radio.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

const std::string kPhone = "00:1A:7D:DA:71:13";
const std::string kOtherPhone = "00:1A:7D:DA:71:99";

class NoMessages final : public MessagePort {
public:
    void showMessage(const std::string&) override {}
};

class PhonePresenceTest : public ::testing::Test {
protected:
    // Rewriting the script mid-test changes what later starts and passes see.
    void world(const std::string& text) { dir.write("world.txt", text); }
    // Only the address is set; ChosenPhones reads the favorites as they stand.
    void choose(const std::string& address) {
        clsFavorite favorite;
        favorite.sFavoriteAddress = address;
        ASSERT_TRUE(favorites.add(favorite));
    }
    // Lets the running sender deliver its next pass.
    void deliverPass() {
        // Waits for at least one pending item, then runs everything queued, so one call can
        // deliver more than a single pass.
        ASSERT_TRUE(ui.waitForPending(1));
        ui.drain();
    }

    // Members are declared in the order they depend on each other, so each is built after what it
    // is given.
    TempFolder dir{"presence"};
    SimWorldReader reader{dir.file("world.txt")};
    SimulatedRadio radio{reader};
    testing::ManualDispatcher ui;
    wcl::Host host;
    wcl::BluetoothDiscovery discovery{radio, ui};
    wcl::ProximitySender sender{radio, ui};
    FavoriteCollection favorites;
    ChosenPhones chosen{favorites};
    NoMessages messages;
    PresencePolling polling{sender, discovery, host, chosen, messages};
    int cannotStart = 0;
    PhonePresence presence{favorites, [this] { ++cannotStart; }};
};

TEST_F(PhonePresenceTest, UnboundItAnswersNotNearAndStartsNothing) {
    choose(kPhone);
    world("radio 1\npass 10\ndevice " + kPhone + " 0x5A020C phone\n");
    presence.startPhoneSearch();
    presence.stopPhoneSearch();
    EXPECT_FALSE(sender.active());
    EXPECT_EQ(presence.isPhoneNear(), 0);
    EXPECT_EQ(cannotStart, 0);
}

TEST_F(PhonePresenceTest, TheSearchPagesTheChosenPhonesAndARefusedStartIsTold) {
    presence.bind(polling, sender);
    choose(kPhone);
    choose(kOtherPhone);
    // The refused start fires the callback once, yet the targets are already set, in the order
    // chosen.
    world("radio 1\nfail start\n");
    presence.startPhoneSearch();
    EXPECT_EQ(cannotStart, 1);
    EXPECT_EQ(sender.targets(), (std::vector<std::string>{kPhone, kOtherPhone}));

    world("radio 1\npass 10\n");
    presence.startPhoneSearch();
    // A successful start adds no further callback.
    EXPECT_EQ(cannotStart, 1);
    EXPECT_TRUE(sender.active());
    presence.stopPhoneSearch();
    EXPECT_FALSE(sender.active());
}

// After a "near" the pass behind it is used up; until the next pass comes,
// a "not near" means "not asked again yet", not "gone".
TEST_F(PhonePresenceTest, ANearAnswerAwaitsTheNextPassWhateverItHolds) {
    presence.bind(polling, sender);
    choose(kPhone);
    world("radio 1\npass 10\ndevice " + kPhone + " 0x5A020C phone\n");
    presence.startPhoneSearch();
    EXPECT_FALSE(presence.awaitingPass());
    deliverPass();
    // Reading 1 uses up the pass, and later reads return 0 until the next pass clears the wait.
    EXPECT_EQ(presence.isPhoneNear(), 1);
    EXPECT_TRUE(presence.awaitingPass());
    EXPECT_EQ(presence.isPhoneNear(), 0);
    EXPECT_TRUE(presence.awaitingPass());

    deliverPass();
    EXPECT_FALSE(presence.awaitingPass());
    presence.stopPhoneSearch();
}

// The simulated radio's passes reach the history as one page of each chosen
// phone: answered when the pass holds it, missed when not.
TEST_F(PhonePresenceTest, EachPassFeedsThePresenceHistoryOfTheChosenPhones) {
    PresenceHistory history;
    // Set before the search starts, so the phone list is in the history as soon as
    // startPhoneSearch returns.
    presence.setPageHistory(&history);
    presence.bind(polling, sender);
    choose(kPhone);
    choose(kOtherPhone);
    world("radio 1\npass 10\ndevice " + kPhone + " 0x5A020C phone\n");
    presence.startPhoneSearch();
    EXPECT_EQ(history.phones(), (std::vector<std::string>{kPhone, kOtherPhone}));
    deliverPass();
    deliverPass();
    const auto now = std::chrono::steady_clock::now();
    const auto near = history.figures(kPhone, now);
    const auto away = history.figures(kOtherPhone, now);
    ASSERT_TRUE(near && away);
    EXPECT_EQ(near->heard, PhoneHeard::Near);
    // The bounds are "at least" because a drain may run more than the two passes asked for.
    EXPECT_GE(near->answeredRecently, 2);
    EXPECT_EQ(near->missedRecently, 0);
    EXPECT_EQ(away->heard, PhoneHeard::Away);
    EXPECT_EQ(away->answeredRecently, 0);
    EXPECT_GE(away->missedRecently, 2);

    // The phone leaves: its next pages are missed.
    world("radio 1\npass 10\n");
    // Capped at 500 passes, so a history that never turns Away fails the test instead of hanging
    // it.
    for (int i = 0; i < 500 && history.figures(kPhone, std::chrono::steady_clock::now())->heard != PhoneHeard::Away; ++i)
        deliverPass();
    EXPECT_EQ(history.figures(kPhone, std::chrono::steady_clock::now())->heard, PhoneHeard::Away);
    presence.stopPhoneSearch();
}

TEST(ChosenPhones, MatchAddressesWithoutRegardToCaseRemovedOnesIncluded) {
    FavoriteCollection favorites;
    // Built before any favorite exists and still sees later additions, including deleted favorites
    // and addresses in another case.
    const ChosenPhones chosen(favorites);
    EXPECT_TRUE(chosen.empty());
    clsFavorite favorite;
    favorite.sFavoriteAddress = "00:1a:7d:da:71:13";
    favorite.bDeleted = true;
    ASSERT_TRUE(favorites.add(favorite));
    EXPECT_FALSE(chosen.empty());
    EXPECT_TRUE(chosen.isFavoriteAddress(kPhone));
    EXPECT_FALSE(chosen.isFavoriteAddress(kOtherPhone));
}

}  // namespace
}  // namespace fernshade
