/*
 * Tests the Bluetooth layer's list and device objects and its two asynchronous services, discovery
 * and proximity passes, against a simulated radio that reads a text world file each test rewrites.
 * Worker threads post their results to a ManualDispatcher, which holds the closures until the test
 * drains them on its own thread. This lets a test check what was queued, how much and how loudly,
 * apart from what the callbacks later saw. The last group swaps in a backend whose worker calls
 * throw, to check the debug log lines and that searches still end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "bluetooth/simulated_radio.h"
#include "bluetooth/wcl.h"
#include "tests/unit/bluetooth_test_support.h"

namespace fernshade {
namespace {

using namespace std::chrono_literals;

// Reads by index in list order, so comparing the result with a vector checks both which devices
// were found and their order.
std::vector<std::string> addressesOf(const wcl::DeviceList& list) {
    std::vector<std::string> out;
    for (long i = 0; i < list.count(); ++i) out.push_back(list.item(i).address);
    return out;
}

// The out parameters start at sentinels (-1 and "before") so the test can see that a failing read
// leaves them untouched instead of writing a default.
TEST(WclObjects, DeviceValuesThatCannotBeReadLeaveTheOutParameter) {
    const wcl::Radio radio;
    const wcl::Device readable{"00:1A:7D:DA:71:13", 0x5A020C, "Anna"};
    const wcl::Device unreadable{"00:1A:7D:DA:71:14", std::nullopt, std::nullopt};
    long cod = -1;
    std::string name = "before";
    EXPECT_EQ(readable.classOfDevice(radio, cod), wcl::kSuccess);
    EXPECT_EQ(cod, 0x5A020C);
    EXPECT_EQ(readable.name(radio, name), wcl::kSuccess);
    EXPECT_EQ(name, "Anna");

    cod = -1;
    name = "before";
    EXPECT_NE(unreadable.classOfDevice(radio, cod), wcl::kSuccess);
    EXPECT_EQ(cod, -1);
    EXPECT_NE(unreadable.name(radio, name), wcl::kSuccess);
    EXPECT_EQ(name, "before");
}

// Index 0 already throws on an empty list; after one add each, only 0 is valid, and -1, 1 and 1000
// all throw on both list types.
TEST(WclObjects, ListsRejectIndicesOutsideTheirCount) {
    wcl::RadioList radios;
    wcl::DeviceList devices;
    EXPECT_THROW(radios.item(0), std::out_of_range);
    radios.add(wcl::Radio{3});
    devices.add(wcl::Device{"00:00:00:00:00:01", {}, {}});
    EXPECT_EQ(radios.item(0).stackType, 3);
    EXPECT_EQ(devices.item(0).address, "00:00:00:00:00:01");
    for (long bad : {-1L, 1L, 1000L}) {
        EXPECT_THROW(radios.item(bad), std::out_of_range);
        EXPECT_THROW(devices.item(bad), std::out_of_range);
    }
}

class SimulatedLayerTest : public ::testing::Test {
protected:
    // Rewriting the file mid-test changes what later calls see, as the enumeration and pass tests
    // below rely on.
    void world(const std::string& text) { dir.write("world.txt", text); }

    // Members are initialised in declaration order, so this order is required: the reader takes
    // its path from dir and the radio is built on the reader.
    TempFolder dir{"bt"};
    SimWorldReader reader{dir.file("world.txt")};
    SimulatedRadio radio{reader};
    // Holds closures posted by worker threads; they run only when the test calls drain, on the
    // test's own thread.
    testing::ManualDispatcher ui;
};

TEST_F(SimulatedLayerTest, RadiosAreEnumeratedInFileOrder) {
    wcl::BluetoothDiscovery discovery(radio, ui);
    wcl::RadioList list;
    list.add(wcl::Radio{9});  // a list handed in is refilled, not appended to

    world("radio 3\nradio 2\nradio 7\n");
    EXPECT_EQ(discovery.enumRadios(list), wcl::kSuccess);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0).stackType, 3);
    EXPECT_EQ(list.item(1).stackType, 2);
    EXPECT_EQ(list.item(2).stackType, 7);

    // The fail line makes enumeration fail even after a radio line, and the list is left empty
    // rather than holding radio 1 or the three from before.
    world("radio 1\nfail enumerate\n");
    EXPECT_NE(discovery.enumRadios(list), wcl::kSuccess);
    EXPECT_EQ(list.count(), 0);

    // With no world file at all, enumeration succeeds with no radios, so a missing file counts as
    // an empty world, not an error.
    std::filesystem::remove(dir.file("world.txt"));
    EXPECT_EQ(discovery.enumRadios(list), wcl::kSuccess);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(SimulatedLayerTest, PassesAreRaisedOnlyWhenTheUiThreadRunsThem) {
    // A device line holds the address, a hex class of device and the rest of the line as the name,
    // so spaces and commas survive; "-" marks a value that cannot be read.
    world("radio 1\npass 10\n"
          "device 00:1A:7D:DA:71:13 0x5A020C Anna's phone, work\n"
          "device 00:1A:7D:DA:71:14 - -\n");
    wcl::ProximitySender sender(radio, ui);
    std::vector<wcl::DeviceList> passes;
    const auto uiThread = std::this_thread::get_id();
    sender.OnDevicesFound = [&](const wcl::DeviceList& devices) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        passes.push_back(devices);
    };

    ASSERT_EQ(sender.start(), wcl::kSuccess);
    EXPECT_TRUE(sender.active());
    // Two closures are queued but none has run, so the callback has not been called yet.
    ASSERT_TRUE(ui.waitForPending(2));
    EXPECT_TRUE(passes.empty());
    ui.drain();
    // At least two, not exactly two: the worker keeps posting, so more passes may be queued by the
    // time drain runs.
    ASSERT_GE(passes.size(), 2u);
    EXPECT_EQ(addressesOf(passes[0]), (std::vector<std::string>{"00:1A:7D:DA:71:13", "00:1A:7D:DA:71:14"}));
    long cod = 0;
    std::string name;
    EXPECT_EQ(passes[0].item(0).classOfDevice(wcl::Radio{}, cod), wcl::kSuccess);
    EXPECT_EQ(cod, 0x5A020C);
    EXPECT_EQ(passes[0].item(0).name(wcl::Radio{}, name), wcl::kSuccess);
    EXPECT_EQ(name, "Anna's phone, work");
    EXPECT_NE(passes[0].item(1).name(wcl::Radio{}, name), wcl::kSuccess);

    // A phone that leaves is missing from the next pass; an empty world gives empty passes.
    world("radio 1\npass 10\n");
    ui.drain();
    // The first pass after this may have read the file before the rewrite; the second cannot.
    ASSERT_TRUE(ui.waitForPending(2));
    // Clears the earlier passes so only those queued after the rewrite are checked; back() is the
    // newest.
    passes.clear();
    ui.drain();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back().count(), 0);
    sender.stop();
}

TEST_F(SimulatedLayerTest, OnlyAPassUnlikeTheOneBeforeWakesTheUiThread) {
    world("radio 1\npass 10\ndevice 00:1A:7D:DA:71:13 - phone\n");
    wcl::ProximitySender sender(radio, ui);
    std::vector<long> counts;
    sender.OnDevicesFound = [&](const wcl::DeviceList& devices) { counts.push_back(devices.count()); };
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(3));
    world("radio 1\npass 10\n");  // the phone leaves
    // Three more closures after this count mean at least one pass was started after the rewrite.
    const std::size_t seen = ui.pending();
    ASSERT_TRUE(ui.waitForPending(seen + 3));
    sender.stop();
    // A restart's first pass is news again, whatever the last run saw.
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(ui.pending() + 1));
    sender.stop();

    // One flag per queued closure, in queue order, true when it was posted without waking the UI
    // thread; read before draining.
    const std::vector<bool> quiet = ui.quietness();
    ui.drain();
    ASSERT_GE(quiet.size(), 7u);
    ASSERT_FALSE(quiet[0]) << "the first pass of a run wakes the UI thread";
    std::size_t loud = 0;
    for (bool q : quiet) loud += q ? 0 : 1;
    EXPECT_EQ(loud, 3u) << "the first pass, the one without the phone and the restart's first";
    EXPECT_TRUE(quiet[1]);
    EXPECT_TRUE(quiet[2]);
    // Both runs were stopped before the drain, so every queued pass closure ran without calling
    // the callback.
    EXPECT_TRUE(counts.empty()) << "nothing of a stopped run is raised";
}

TEST_F(SimulatedLayerTest, StopDropsPassesAlreadyQueuedAndPostsNoMore) {
    world("radio 1\npass 10\ndevice 00:1A:7D:DA:71:13 - phone\n");
    wcl::ProximitySender sender(radio, ui);
    int raised = 0;
    sender.OnDevicesFound = [&](const wcl::DeviceList&) { ++raised; };

    // While active the sender owns one worker thread; by the time stop returns it is gone, so
    // nothing can post afterwards.
    const std::size_t threads = testing::threadCount();
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(3));
    EXPECT_EQ(testing::threadCount(), threads + 1);
    sender.stop();
    EXPECT_FALSE(sender.active());
    EXPECT_EQ(testing::threadCount(), threads) << "the worker is gone: nothing can post any more";
    ui.drain();
    EXPECT_EQ(raised, 0);

    // A restart delivers again, and only its own passes.
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(1));
    ui.drain();
    EXPECT_GE(raised, 1);
    sender.stop();
    sender.stop();  // a second stop is harmless
}

TEST_F(SimulatedLayerTest, StopWakesASenderWaitingForItsNextPass) {
    // A 60000 ms pause between passes; once the first closure is queued the worker is inside that
    // pause.
    world("radio 1\npass 60000\n");
    wcl::ProximitySender sender(radio, ui);
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(1));
    const auto before = std::chrono::steady_clock::now();
    sender.stop();
    // Far below the 60 s pause: the wait was cut short, not sat out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
}

TEST_F(SimulatedLayerTest, SenderThatCannotStartStaysInactive) {
    // The fail line makes start fail: no worker thread is created, nothing is queued, and the
    // sender is inactive.
    world("radio 1\npass 10\nfail start\ndevice 00:1A:7D:DA:71:13 - phone\n");
    wcl::ProximitySender sender(radio, ui);
    const std::size_t threads = testing::threadCount();
    EXPECT_NE(sender.start(), wcl::kSuccess);
    EXPECT_FALSE(sender.active());
    EXPECT_EQ(testing::threadCount(), threads) << "no worker that could post";
    EXPECT_EQ(ui.pending(), 0u);

    world("radio 1\npass 10\n");
    EXPECT_EQ(sender.start(), wcl::kSuccess);
    EXPECT_TRUE(sender.active());
    // Starting a sender that is already running also reports success.
    EXPECT_EQ(sender.start(), wcl::kSuccess);  // already running
}

// Closures queued before the sender is destroyed still run on drain, which returns at least 2, but
// none reaches the callback, so raised stays 0.
TEST_F(SimulatedLayerTest, DestroyedSenderLeavesHarmlessClosuresBehind) {
    world("radio 1\npass 10\ndevice 00:1A:7D:DA:71:13 - phone\n");
    int raised = 0;
    {
        wcl::ProximitySender sender(radio, ui);
        sender.OnDevicesFound = [&](const wcl::DeviceList&) { ++raised; };
        ASSERT_EQ(sender.start(), wcl::kSuccess);
        ASSERT_TRUE(ui.waitForPending(2));
    }
    EXPECT_GE(ui.drain(), 2u);
    EXPECT_EQ(raised, 0);
}

TEST_F(SimulatedLayerTest, DiscoveryCompletesAfterItsTimeWithTheDevices) {
    world("radio 1\ndiscover 40\ndevice 00:1A:7D:DA:71:13 0x5A020C phone\n");
    wcl::BluetoothDiscovery discovery(radio, ui);
    std::vector<std::string> found;
    int completions = 0;
    discovery.OnDiscoveryComplete = [&](const wcl::Radio& r, const wcl::DeviceList* devices) {
        ++completions;
        // The callback gets the radio passed to discover (stack type 2), not the one listed in the
        // world file.
        EXPECT_EQ(r.stackType, 2);  // the radio the request was made with
        ASSERT_NE(devices, nullptr);
        found = addressesOf(*devices);
    };

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(discovery.discover(wcl::Radio{2}, 15), wcl::kSuccess);
    EXPECT_TRUE(discovery.running());
    // A second request while one is running is refused with kErrorBusy.
    EXPECT_EQ(discovery.discover(wcl::Radio{2}, 15), wcl::kErrorBusy);
    ASSERT_TRUE(ui.waitForPending(1));
    // The completion is queued no sooner than the 40 ms the world file asks for, and the callback
    // only runs at the drain.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 40ms);
    EXPECT_EQ(completions, 0);
    ui.drain();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(discovery.running());
    EXPECT_EQ(found, (std::vector<std::string>{"00:1A:7D:DA:71:13"}));

    // The world at the end of the discovery counts; an empty one gives an empty list.
    world("radio 1\ndiscover 10\n");
    ASSERT_EQ(discovery.discover(wcl::Radio{2}, 15), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(1));
    ui.drain();
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(found.empty());
}

TEST_F(SimulatedLayerTest, FailedDiscoveryCompletesWithoutList) {
    // With the fail line, the completion still arrives but with a null list, even though the world
    // holds a device.
    world("radio 1\ndiscover 10\nfail discover\ndevice 00:1A:7D:DA:71:13 - phone\n");
    wcl::BluetoothDiscovery discovery(radio, ui);
    int failures = 0;
    discovery.OnDiscoveryComplete = [&](const wcl::Radio&, const wcl::DeviceList* devices) {
        if (devices == nullptr) ++failures;
    };
    ASSERT_EQ(discovery.discover(wcl::Radio{}, 15), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(1));
    ui.drain();
    EXPECT_EQ(failures, 1);
}

// A backend whose worker-thread calls fail, as a driver's might.
class FailingBackend final : public wcl::RadioBackend {
public:
    long enumerateRadios(wcl::RadioList&) override { return wcl::kSuccess; }
    long prepareDiscovery(const wcl::Radio&) override { return wcl::kSuccess; }
    // Its message shows in the debug log after "phone search: ".
    std::optional<wcl::DeviceList> runDiscovery(const wcl::Radio&, std::uint8_t, const wcl::StopSignal&) override {
        throw std::runtime_error("inquiry refused");
    }
    long prepareProximity(const wcl::ProximityOptions&, const wcl::Radio&, const wcl::Radio&) override {
        return wcl::kSuccess;
    }
    wcl::DeviceList runSearchPass(const wcl::ProximityOptions&, const wcl::StopSignal&) override {
        // Anything thrown that is not a std::exception is logged as "unknown error".
        throw 42;  // not even a std::exception
    }
    std::chrono::milliseconds passInterval(const wcl::ProximityOptions&) override { return 10ms; }
};

// Nobody waits on these threads: where they fail and why goes to the debug log.
TEST(WorkerFailures, AreToldToTheDebugLogAndEndNothingElse) {
    // Records the debug log lines written while it exists, so seen() lists exactly this test's
    // failures.
    testing::DebugLogRecorder debugLog;
    FailingBackend backend;
    testing::ManualDispatcher ui;

    wcl::BluetoothDiscovery discovery(backend, ui);
    int failedSearches = 0;
    discovery.OnDiscoveryComplete = [&](const wcl::Radio&, const wcl::DeviceList* devices) {
        if (!devices) ++failedSearches;
    };
    ASSERT_EQ(discovery.discover(wcl::Radio{}, 15), wcl::kSuccess);
    ASSERT_TRUE(ui.waitForPending(1));
    ui.drain();
    EXPECT_EQ(failedSearches, 1) << "the search still ends";

    wcl::ProximitySender sender(backend, ui);
    ASSERT_EQ(sender.start(), wcl::kSuccess);
    // The pass worker fails on its own thread, so the test waits for the line rather than reading
    // the log at once.
    EXPECT_TRUE(debugLog.waitFor("phone passes ended: unknown error"));
    sender.stop();

    // Exactly one line for each failure: the search line first, since that search ended before the
    // sender started, and one line for the passes even though they repeat every 10 ms.
    EXPECT_EQ(debugLog.seen(),
              (std::vector<std::string>{"phone search: inquiry refused", "phone passes ended: unknown error"}));
}

// The discovery lasts 60000 ms; destroying it must return well within 10 s and leave no completion
// for the drain to raise.
TEST_F(SimulatedLayerTest, DestroyingARunningDiscoveryRaisesNothing) {
    world("radio 1\ndiscover 60000\n");
    int completions = 0;
    const auto before = std::chrono::steady_clock::now();
    {
        wcl::BluetoothDiscovery discovery(radio, ui);
        discovery.OnDiscoveryComplete = [&](const wcl::Radio&, const wcl::DeviceList*) { ++completions; };
        ASSERT_EQ(discovery.discover(wcl::Radio{}, 15), wcl::kSuccess);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    ui.drain();
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace fernshade
