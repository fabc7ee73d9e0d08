/*
 * Tests how the Bluetooth layer picks a stack name from the radios that the simulated world lists,
 * which radio type it builds from a stack name, and which proximity options set-up writes.
 * RecordingRadio sits between the layer and SimulatedRadio and passes every call through. It also
 * records the stack type of each radio handed to a discovery or proximity preparation. The
 * fixture's members are built in declaration order, so the world file, reader, radios, dispatcher
 * and consumers each exist before anything that refers to them. Closures posted to `ui` run only
 * when a test drains it.
 */
#include <gtest/gtest.h>

#include "bluetooth/presence_polling.h"
#include "bluetooth/simulated_radio.h"
#include "bluetooth/stack_detection.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

// The simulated radio, noting every radio the program hands to the layer.
class RecordingRadio final : public wcl::RadioBackend {
public:
    // Keeps a reference only, so the wrapped radio must outlive this one; the fixture declares
    // `simulated` before `radio` for that reason.
    explicit RecordingRadio(wcl::RadioBackend& inner) : inner_(inner) {}

    long enumerateRadios(wcl::RadioList& list) override { return inner_.enumerateRadios(list); }
    // Adds one entry for each discovery preparation.
    long prepareDiscovery(const wcl::Radio& radio) override {
        handed.push_back(radio.stackType);
        return inner_.prepareDiscovery(radio);
    }
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio& radio, std::uint8_t length,
                                                const wcl::StopSignal& stop) override {
        return inner_.runDiscovery(radio, length, stop);
    }
    // Adds two entries for each proximity preparation, the first radio's type and then the
    // second's.
    long prepareProximity(const wcl::ProximityOptions& options, const wcl::Radio& first,
                          const wcl::Radio& second) override {
        handed.push_back(first.stackType);
        handed.push_back(second.stackType);
        return inner_.prepareProximity(options, first, second);
    }
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions& options, const wcl::StopSignal& stop) override {
        return inner_.runSearchPass(options, stop);
    }
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions& options) override {
        return inner_.passInterval(options);
    }

    // Cleared by the last test before each case, so that each case's expectation counts only its
    // own hand-overs.
    std::vector<std::int32_t> handed;  // touched on the UI thread only

private:
    wcl::RadioBackend& inner_;
};

// Keeps the texts that polling would show, so that nothing is displayed during a test.
class SilentMessages final : public MessagePort {
public:
    void showMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

class StackDetectionTest : public ::testing::Test {
protected:
    // Rewrites the file that `reader` reads, so each case sets up its own radios before detection
    // runs.
    void world(const std::string& text) { dir.write("world.txt", text); }

    TempFolder dir{"bt"};
    SimWorldReader reader{dir.file("world.txt")};
    SimulatedRadio simulated{reader};
    RecordingRadio radio{simulated};
    testing::ManualDispatcher ui;
    wcl::Host host;
    wcl::BluetoothDiscovery discovery{radio, ui};
    wcl::ProximitySender sender{radio, ui};
    FavoriteAddressList favorites;
    SilentMessages messages;
    PresencePolling polling{sender, discovery, host, favorites, messages};
};

// Types 0 to 3 map to names with found true; any other type gives "Unknown" and false. With two
// radios only the last counts: "radio 1, radio 7" is Unknown, while "radio 7, radio 1" is
// Microsoft. An empty world gives an empty name, and a failing enumeration gives "No Bluetooth".
TEST_F(StackDetectionTest, TheLastRadioDecides) {
    const struct {
        const char* world;
        const char* name;
        std::int16_t found;
    } cases[] = {
        {"radio 0\n", "BlueSoleil", kTrue16},
        {"radio 1\n", "Microsoft", kTrue16},
        {"radio 2\n", "Toshiba", kTrue16},
        {"radio 3\n", "WidComm", kTrue16},
        {"radio 4\n", "Unknown", kFalse16},
        {"radio -1\n", "Unknown", kFalse16},
        {"radio 3\nradio 2\n", "Toshiba", kTrue16},
        {"radio 1\nradio 7\n", "Unknown", kFalse16},
        {"radio 7\nradio 1\n", "Microsoft", kTrue16},
        {"", "", kFalse16},
        {"radio 1\nfail enumerate\n", "No Bluetooth", kFalse16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        world(c.world);
        // The preset text shows that detection overwrites the string in every case, even when it
        // writes an empty name.
        std::string bluetoothStack = "left over";
        EXPECT_EQ(WCLFindRadio(discovery, bluetoothStack), c.found);
        EXPECT_EQ(bluetoothStack, c.name);
    }
}

// Only the exact, case-sensitive names "Microsoft", "Toshiba" and "WidComm" give a non-zero type.
// Every other name, including "BlueSoleil" and a trailing blank, gives type 0.
TEST_F(StackDetectionTest, NewRadiosAreMadeForTheExactStackName) {
    const struct {
        const char* name;
        std::int32_t stackType;
    } cases[] = {
        {"Microsoft", 1}, {"Toshiba", 2},   {"WidComm", 3},      {"BlueSoleil", 0}, {"Unknown", 0},
        {"", 0},          {"microsoft", 0}, {"WIDCOMM", 0},      {"Toshiba ", 0},   {"No Bluetooth", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(WCLCreateRadio(c.name).stackType, c.stackType) << c.name;
}

// The sender is started and one device is counted first, so the test can see set-up stop the
// sender and clear the count. The options checked afterwards are the same whatever the stack name.
TEST_F(StackDetectionTest, SetupWritesTheFixedOptionsAndStopsARunningSender) {
    world("radio 2\npass 10\n");
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    // This lambda is called at once and builds a one-device list.
    polling.onDevicesFound([] {
        wcl::DeviceList list;
        list.add(wcl::Device{"00:00:00:00:00:01", {}, {}});
        return list;
    }());
    ASSERT_EQ(polling.foundCount(), 1);

    WCLSetupProximity(sender, "Toshiba", polling);
    EXPECT_EQ(polling.foundCount(), 0);
    EXPECT_FALSE(sender.active());
    const wcl::ProximityOptions& o = sender.options();
    EXPECT_EQ(o.passTimeLimitSeconds, 20);
    EXPECT_EQ(o.rememberPasses, 3);
    EXPECT_EQ(o.passIntervalSeconds, 1);
    EXPECT_FALSE(o.inquiryEachPass);
    EXPECT_EQ(o.pagesAtOnce, 1);
    EXPECT_EQ(o.absentRetryPasses, 7);
    // Both radios come from the stack name, so "Toshiba" gives type 2 for each of them.
    EXPECT_EQ(sender.firstRadio().stackType, 2);
    EXPECT_EQ(sender.secondRadio().stackType, 2);
}

// Detection, set-up, polling and a discovery, as start-up and the phone
// search dialog run them: every radio handed over is of the detected stack.
TEST_F(StackDetectionTest, EveryRadioHandedOverIsOfTheDetectedStack) {
    const struct {
        const char* world;
        std::int32_t stackType;
    } cases[] = {{"radio 1\n", 1}, {"radio 0\n", 0}, {"radio 3\nradio 2\n", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        // The pass and discover lines give the proximity passes and the inquiry something to run
        // against.
        world(std::string(c.world) + "pass 10\ndiscover 10\n");
        radio.handed.clear();
        std::string bluetoothStack;
        ASSERT_EQ(WCLFindRadio(discovery, bluetoothStack), kTrue16);
        polling.setBluetoothStack(bluetoothStack);
        WCLSetupProximity(sender, bluetoothStack, polling);
        ASSERT_TRUE(polling.startPhoneSearch());
        polling.stopPhoneSearch();
        polling.doInquiry();
        // Discovery ends on closures posted to `ui`, so the loop waits for at least one closure
        // and runs it, repeating until discovery stops. It fails if nothing is posted within the
        // default 10 s.
        while (discovery.running()) {
            ASSERT_TRUE(ui.waitForPending(1));
            ui.drain();
        }
        // Three entries, all of the type detected for the last radio listed; with "radio 3, radio
        // 2" that type is 2.
        EXPECT_EQ(radio.handed, (std::vector<std::int32_t>{c.stackType, c.stackType, c.stackType}));
    }
}

}  // namespace
}  // namespace fernshade
