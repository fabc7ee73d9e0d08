/*
 * Checks PresencePolling, which takes device passes through onDevicesFound and answers
 * isPhoneNear, and which routes discovery results to an inquiry dialog and a message port. Most
 * tests feed passes directly. The running-sender and inquiry tests use a SimulatedRadio that reads
 * a world.txt written into a temporary folder, and their results arrive only when the test drains
 * the ManualDispatcher. Recording doubles turn messages and dialog calls into strings, so whole
 * sequences, including their order, can be compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "bluetooth/presence_polling.h"
#include "bluetooth/simulated_radio.h"
#include "bluetooth/stack_detection.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

const std::string kPhone = "00:1A:7D:DA:71:13";
const std::string kOtherPhone = "00:1A:7D:DA:71:99";

// Devices carry only an address, with no class or name.
wcl::DeviceList pass(std::initializer_list<std::string> addresses) {
    wcl::DeviceList list;
    for (const auto& address : addresses) list.add(wcl::Device{address, std::nullopt, std::nullopt});
    return list;
}

// The last two bytes hold i's high and low byte in hex, for example 101 gives "00:00:00:00:00:65"
// and 300 gives "00:00:00:00:01:2C"; 18 chars fit the 17 characters and the terminator.
std::string numberedAddress(int i) {
    char text[18];
    std::snprintf(text, sizeof text, "00:00:00:00:%02X:%02X", (i / 256) & 0xFF, i % 256);
    return text;
}

class RecordingMessages final : public MessagePort {
public:
    void showMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

class RecordingInquiry final : public InquiryPort {
public:
    explicit RecordingInquiry(const RecordingMessages& messages) : messages_(messages) {}
    // The class is printed in decimal, so the expected strings show 0x5A020C as 5898764.
    void addInquiryDevice(const std::string& address, const std::string& name, std::int32_t cod) override {
        calls.push_back("add " + address + " [" + name + "] " + std::to_string(cod));
    }
    void inquiryDone() override { calls.push_back("done"); }
    // Records how many messages had been shown when the dialog was told.
    void inquiryFailed() override { calls.push_back("failed after " + std::to_string(messages_.shown.size())); }
    std::vector<std::string> calls;

private:
    // Held by reference; the fixture declares messages before inquiry so that it outlives this.
    const RecordingMessages& messages_;
};

class PresencePollingTest : public ::testing::Test {
protected:
    // Rewrites the file the reader uses, so later radio operations see the new world, as the
    // inquiry test relies on.
    void world(const std::string& text) { dir.write("world.txt", text); }
    // Assigns into the object polling was built over, so a new choice applies to the next answer
    // without a new pass.
    void choose(std::vector<std::string> addresses) { favorites = FavoriteAddressList(std::move(addresses)); }
    // One isPhoneNear call per tick, in order.
    std::vector<int> answers(int ticks) {
        std::vector<int> out;
        for (int i = 0; i < ticks; ++i) out.push_back(polling.isPhoneNear());
        return out;
    }

    TempFolder dir{"bt"};
    SimWorldReader reader{dir.file("world.txt")};
    SimulatedRadio radio{reader};
    testing::ManualDispatcher ui;
    wcl::Host host;
    wcl::BluetoothDiscovery discovery{radio, ui};
    wcl::ProximitySender sender{radio, ui};
    FavoriteAddressList favorites;
    RecordingMessages messages;
    RecordingInquiry inquiry{messages};
    PresencePolling polling{sender, discovery, host, favorites, messages};
};

TEST_F(PresencePollingTest, NoPhoneChosenIsAlwaysNear) {
    // With nothing chosen every answer is 1, reading consumes nothing (foundCount stays 1), and an
    // empty pass changes nothing.
    EXPECT_EQ(answers(2), (std::vector<int>{1, 1}));
    polling.onDevicesFound(pass({kPhone}));
    EXPECT_EQ(answers(3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(polling.foundCount(), 1);  // nothing consumed
    polling.onDevicesFound(pass({}));
    EXPECT_EQ(answers(2), (std::vector<int>{1, 1}));
}

TEST_F(PresencePollingTest, AChosenPhoneGivesOneAnswerPerPass) {
    choose({kPhone});
    EXPECT_EQ(answers(1), (std::vector<int>{0}));  // nothing seen yet
    polling.onDevicesFound(pass({kOtherPhone, kPhone}));
    EXPECT_EQ(polling.foundCount(), 2);
    // The first near answer consumes the pass: foundCount goes from 2 to 0, and answers stay 0
    // until the next pass.
    EXPECT_EQ(answers(3), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(polling.foundCount(), 0);
    polling.onDevicesFound(pass({kPhone}));
    EXPECT_EQ(answers(2), (std::vector<int>{1, 0}));
}

TEST_F(PresencePollingTest, TwoChosenPhonesInOnePassGiveOneAnswer) {
    choose({kPhone, kOtherPhone});
    polling.onDevicesFound(pass({kPhone, kOtherPhone}));
    // Two matches in one pass still give a single 1.
    EXPECT_EQ(answers(2), (std::vector<int>{1, 0}));
}

TEST_F(PresencePollingTest, PassesWithoutAChosenPhoneStayUntilTheNextEvent) {
    choose({kPhone});
    polling.onDevicesFound(pass({kOtherPhone}));
    // Non-matching passes are not consumed by reading; only a new pass replaces them.
    EXPECT_EQ(answers(3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(polling.foundCount(), 1);
    polling.onDevicesFound(pass({}));
    EXPECT_EQ(polling.foundCount(), 0);
    EXPECT_EQ(answers(2), (std::vector<int>{0, 0}));
}

TEST_F(PresencePollingTest, AddressesDifferingInCaseMatch) {
    choose({"aa:bb:cc:dd:ee:0f"});
    polling.onDevicesFound(pass({"AA:BB:CC:DD:EE:0F"}));
    EXPECT_EQ(polling.isPhoneNear(), 1);
    choose({"AA:BB:CC:DD:EE:0F"});
    polling.onDevicesFound(pass({"aa:bB:cc:dd:EE:0f"}));
    EXPECT_EQ(polling.isPhoneNear(), 1);
    // One digit short of the chosen address, so it does not match.
    polling.onDevicesFound(pass({"AA:BB:CC:DD:EE:0"}));  // a prefix is not a match
    EXPECT_EQ(polling.isPhoneNear(), 0);
}

TEST_F(PresencePollingTest, EntriesBeyondTheLastPassAreNotRead) {
    choose({kPhone});
    polling.onDevicesFound(pass({"00:00:00:00:00:01", "00:00:00:00:00:02", kPhone}));
    polling.onDevicesFound(pass({"00:00:00:00:00:01"}));
    // The second pass of one entry leaves index 2 holding kPhone from the first, but only
    // foundCount entries are read, so the answer is 0.
    EXPECT_EQ(polling.foundAddresses()[2], kPhone);  // still there, but stale
    EXPECT_EQ(polling.isPhoneNear(), 0);
}

TEST_F(PresencePollingTest, APassOfMoreThan101DevicesKeepsTheFirst101) {
    wcl::DeviceList big;
    for (int i = 0; i < 150; ++i) big.add(wcl::Device{numberedAddress(i), std::nullopt, std::nullopt});

    // 150 devices arrive; entries 0 to 100 are kept, so numberedAddress(101) is dropped.
    choose({numberedAddress(101)});  // the 102nd device does not fit
    polling.onDevicesFound(big);
    EXPECT_EQ(polling.foundCount(), 101);
    EXPECT_EQ(polling.foundAddresses()[0], numberedAddress(0));
    EXPECT_EQ(polling.foundAddresses()[100], numberedAddress(100));
    EXPECT_EQ(polling.isPhoneNear(), 0);

    // No new pass is fed: the 0 answer above did not consume the kept pass.
    choose({numberedAddress(100)});  // the last one that fits
    EXPECT_EQ(polling.isPhoneNear(), 1);
}

// A favourites store that fails part-way through a test.
class FailingFavorites final : public FavoriteAddresses {
public:
    bool empty() const override { return false; }
    bool isFavoriteAddress(const std::string& address) const override {
        // Throws only for "boom"; otherwise only kPhone is a favourite.
        if (address == "boom") throw std::runtime_error("store failed");
        return address == kPhone;
    }
};

TEST_F(PresencePollingTest, AFailureInsideTheTestAnswersWhatItHadFound) {
    FailingFavorites failing;
    wcl::ProximitySender otherSender(radio, ui);
    wcl::BluetoothDiscovery otherDiscovery(radio, ui);
    PresencePolling failingPolling(otherSender, otherDiscovery, host, failing, messages);

    failingPolling.onDevicesFound(pass({"boom", kPhone}));
    // The throw comes before kPhone is reached, so nothing was found and the answer is 0; the
    // exception does not escape isPhoneNear.
    EXPECT_EQ(failingPolling.isPhoneNear(), 0);
    failingPolling.onDevicesFound(pass({kPhone, "boom"}));
    // kPhone matched before the throw, so the answer is 1.
    EXPECT_EQ(failingPolling.isPhoneNear(), 1);
}

TEST_F(PresencePollingTest, PassesOfTheRunningSenderReachTheTest) {
    world("radio 1\npass 10\ndevice " + kPhone + " 0x5A020C phone\n");
    choose({kPhone});
    ASSERT_TRUE(polling.startPhoneSearch());
    EXPECT_TRUE(sender.active());
    ASSERT_TRUE(ui.waitForPending(1));
    // The pass is queued on ui but not delivered until drained.
    EXPECT_EQ(polling.isPhoneNear(), 0);  // not yet delivered
    ui.drain();
    EXPECT_EQ(polling.isPhoneNear(), 1);

    polling.stopPhoneSearch();
    EXPECT_FALSE(sender.active());
    polling.stopPhoneSearch();  // stopping a stopped search does nothing
    ui.drain();
    // The one delivered pass was consumed above and nothing more arrives after the stop, so the
    // answer is 0.
    EXPECT_EQ(polling.isPhoneNear(), 0);  // passes queued before the stop never arrive
}

TEST_F(PresencePollingTest, ASenderThatCannotStartIsReported) {
    world("radio 1\nfail start\n");
    EXPECT_FALSE(polling.startPhoneSearch());
    EXPECT_FALSE(sender.active());
    // After a failed start, a working world lets the same polling start again.
    world("radio 1\npass 10\n");
    EXPECT_TRUE(polling.startPhoneSearch());
}

TEST_F(PresencePollingTest, DiscoveryHandsEachDeviceToTheDialog) {
    polling.setInquiryDialog(&inquiry);
    wcl::DeviceList devices;
    devices.add(wcl::Device{"00:1A:7D:DA:71:13", 0x5A020C, "Anna's phone, work"});
    devices.add(wcl::Device{"00:1A:7D:DA:71:14", std::nullopt, std::nullopt});
    devices.add(wcl::Device{"00:1A:7D:DA:71:15", 0x200404, ""});
    polling.onDiscoveryComplete(wcl::Radio{1}, &devices);
    // A missing name becomes "Unknown Name " with its trailing space and a missing class becomes
    // 0, while an empty name stays empty; "done" follows the adds once.
    EXPECT_EQ(inquiry.calls, (std::vector<std::string>{
                                 "add 00:1A:7D:DA:71:13 [Anna's phone, work] 5898764",
                                 "add 00:1A:7D:DA:71:14 [Unknown Name ] 0",
                                 "add 00:1A:7D:DA:71:15 [] 2098180",
                                 "done",
                             }));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PresencePollingTest, DiscoveryWithNothingOrAnErrorSaysSo) {
    polling.setInquiryDialog(&inquiry);
    const wcl::DeviceList empty;
    polling.onDiscoveryComplete(wcl::Radio{}, &empty);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Nothing found"}));
    EXPECT_EQ(inquiry.calls, (std::vector<std::string>{"done"}));

    // An error: its message first, then the dialog learns that its search failed.
    polling.onDiscoveryComplete(wcl::Radio{}, nullptr);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Nothing found", "Discovery complete with error"}));
    EXPECT_EQ(inquiry.calls, (std::vector<std::string>{"done", "failed after 2"}));

    polling.setInquiryDialog(nullptr);  // dialog closed: messages still come, nothing breaks
    polling.onDiscoveryComplete(wcl::Radio{}, &empty);
    EXPECT_EQ(messages.shown.size(), 3u);
}

TEST_F(PresencePollingTest, DoInquiryRunsADiscoveryThroughTheLayer) {
    world("radio 1\ndiscover 10\ndevice " + kPhone + " - Anna\n");
    polling.setBluetoothStack("Microsoft");
    polling.setInquiryDialog(&inquiry);
    EXPECT_TRUE(polling.doInquiry());
    // A second request while the first runs is answered by the first one's result.
    EXPECT_TRUE(polling.doInquiry());
    ASSERT_TRUE(ui.waitForPending(1));
    // Nothing reaches the dialog until ui is drained.
    EXPECT_TRUE(inquiry.calls.empty());
    ui.drain();
    EXPECT_EQ(inquiry.calls, (std::vector<std::string>{"add " + kPhone + " [Anna] 0", "done"}));

    // No radio: the request is refused and nothing will come.
    world("discover 10\ndevice " + kPhone + " - Anna\n");
    inquiry.calls.clear();
    EXPECT_FALSE(polling.doInquiry());
    EXPECT_FALSE(discovery.running());
    EXPECT_TRUE(inquiry.calls.empty());
}

TEST(FavoriteAddressList, MatchesWithoutRegardToCase) {
    // Matching ignores case and requires the whole address; the empty string matches nothing, and
    // a default-built list is empty.
    const FavoriteAddressList list({"aa:bb:cc:dd:ee:ff", "00:11:22:33:44:55"});
    EXPECT_FALSE(list.empty());
    EXPECT_TRUE(list.isFavoriteAddress("AA:BB:CC:DD:EE:FF"));
    EXPECT_TRUE(list.isFavoriteAddress("00:11:22:33:44:55"));
    EXPECT_FALSE(list.isFavoriteAddress("00:11:22:33:44:56"));
    EXPECT_FALSE(list.isFavoriteAddress(""));
    EXPECT_TRUE(FavoriteAddressList().empty());
}

}  // namespace
}  // namespace fernshade
