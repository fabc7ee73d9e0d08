// Choosing, placing and moving the cover's picture, through a recording
// picture control and scripted random numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lockscreen/background.h"

namespace fernshade {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logs every call as text so a test can check the exact order. loadPicture answers only for paths
// put in files, giving the natural size stored there.
class RecordingSurface : public PictureSurface {
public:
    std::map<std::string, TwipSize> files;  // what can be loaded
    std::vector<std::string> calls;

    std::optional<TwipSize> loadPicture(const fs::path& picture) override {
        const std::string path = picture.string();
        calls.push_back("load " + path);
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    void setSize(TwipSize size) override {
        calls.push_back("size " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    void moveTo(TwipPoint position) override {
        std::ostringstream text;
        text << "move " << position.left << "," << position.top;
        calls.push_back(text.str());
    }
    void setVisible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
};

// Hands out queued numbers in order, so each test queues as many as the code will draw. Reseeds
// are only counted.
class ScriptedRandom : public RandomSource {
public:
    std::deque<double> numbers;
    int reseeds = 0;
    void reseedFromClock() override { ++reseeds; }
    double next() override {
        const double value = numbers.front();
        numbers.pop_front();
        return value;
    }
};

// 1024x768 pixels at 15 twips per pixel.
constexpr TwipSize kScreen1024{15360, 11520};
constexpr char kFolder[] = "C:\\Program Files\\Fernshade";

class BackgroundPlacement : public ::testing::Test {
protected:
    // The sizes match the fit cases: fernshade.jpg is the 800x600 picture, and
    // fernshade_square.jpg is 256 pixels square.
    BackgroundPlacement() {
        surface.files["C:\\Program Files\\Fernshade\\fernshade.jpg"] = {21167, 15875};
        surface.files["C:\\Program Files\\Fernshade\\fernshade_square.jpg"] = {6773, 6773};
        surface.files["D:\\mine.bmp"] = {1000, 800};
    }
    Settings settings;
    RecordingSurface surface;
    ScriptedRandom random;
    CoverBackground background{settings, surface, random};
};

// 21167x15875 fitted into the 13560x9720 box, which is the screen less 1800 on each axis, gives
// 12960x9720. Centring gives left (15360 − 12960)/2 = 1200 and top (11520 − 9720)/2 = 900. The
// size is first set to 0x0 before loading, and a fitted picture draws no random numbers.
TEST_F(BackgroundPlacement, ProgramPictureIsFittedAndCentred) {
    settings.Background = 0;
    background.loadLockBackground(kScreen1024, kFolder);
    EXPECT_THAT(surface.calls, ElementsAre("size 0x0", "load C:\\Program Files\\Fernshade\\fernshade.jpg",
                                           "move 1200,900", "size 12960x9720", "show"));
    EXPECT_EQ(random.reseeds, 0);
}

// Every value other than 0 and 1 uses the user's path. The 1000x800 picture fits the box and keeps
// its size, at (15360 − 1000)/2 = 7180 and (11520 − 800)/2 = 5360.
TEST_F(BackgroundPlacement, UserPictureSmallerThanTheBoxKeepsItsSizeCentred) {
    for (std::int32_t value : {2, 7, -1}) {
        surface.calls.clear();
        settings.Background = value;
        settings.BackgroundPath = "D:\\mine.bmp";
        background.loadLockBackground(kScreen1024, kFolder);
        EXPECT_THAT(surface.calls, ElementsAre("size 0x0", "load D:\\mine.bmp", "move 7180,5360", "size 1000x800",
                                               "show"))
            << value;
    }
}

TEST_F(BackgroundPlacement, SmallPictureIsScaledByTheScreenAndPlacedAtRandom) {
    settings.Background = 1;
    random.numbers = {0.5, 0.25};
    background.loadLockBackground(kScreen1024, kFolder);
    EXPECT_THAT(surface.calls, ElementsAre("size 0x0", "load C:\\Program Files\\Fernshade\\fernshade_square.jpg",
                                           "move 7002.5,2541.25", "size 1355x1355", "show"));
    EXPECT_EQ(random.reseeds, 1);

    // A wider screen takes the larger factor; random 0 puts it in the corner.
    surface.calls.clear();
    random.numbers = {0.0, 0.0};
    background.loadLockBackground({24000, 18000}, kFolder);
    EXPECT_THAT(surface.calls, ElementsAre("size 0x0", "load C:\\Program Files\\Fernshade\\fernshade_square.jpg",
                                           "move 0,0", "size 2167x2167", "show"));
}

// The load draws 0.5 and 0.5. Ticks 1 to 84 do nothing. The 85th hides the picture, reseeds, draws
// 0.0 and 0.75 (10165 × 0.75 = 7623.75) and shows it again, then resets the count. The next round
// draws 0.1 and 0.2 and gives 1400.5 and 2033, with no new size.
TEST_F(BackgroundPlacement, SmallPictureJumpsOnEvery85thTickKeepingItsSize) {
    settings.Background = 1;
    random.numbers = {0.5, 0.5, 0.0, 0.75, 0.1, 0.2};
    background.loadLockBackground(kScreen1024, kFolder);
    surface.calls.clear();

    for (int tick = 1; tick < 85; ++tick) background.moveBackground(kScreen1024);
    EXPECT_THAT(surface.calls, IsEmpty());
    EXPECT_EQ(background.backgroundTicks, 84);

    background.moveBackground(kScreen1024);  // the 85th
    EXPECT_THAT(surface.calls, ElementsAre("hide", "move 0,7623.75", "show"));
    EXPECT_EQ(background.backgroundTicks, 0);
    EXPECT_EQ(random.reseeds, 2);

    surface.calls.clear();
    for (int tick = 1; tick <= 85; ++tick) background.moveBackground(kScreen1024);
    EXPECT_THAT(surface.calls, ElementsAre("hide", "move 1400.5,2033", "show"));
}

// Two loads and one jump draw six numbers in all. The second load resets the count, so 84 further
// ticks stay quiet and the top lands at 10165 × 0.5 = 5082.5.
TEST_F(BackgroundPlacement, ANewLockStartsTheJumpCountAgain) {
    settings.Background = 1;
    random.numbers = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    background.loadLockBackground(kScreen1024, kFolder);
    for (int tick = 0; tick < 60; ++tick) background.moveBackground(kScreen1024);
    background.loadLockBackground(kScreen1024, kFolder);
    surface.calls.clear();
    for (int tick = 0; tick < 84; ++tick) background.moveBackground(kScreen1024);
    EXPECT_THAT(surface.calls, IsEmpty());
    background.moveBackground(kScreen1024);
    EXPECT_THAT(surface.calls, ElementsAre("hide", "move 7002.5,5082.5", "show"));
}

// A failed load leaves three calls: size 0x0, the load and a hide. The tick count still wraps at
// 85, but with no picture it only hides again, with no move and no reseed.
TEST_F(BackgroundPlacement, MissingPictureLeavesThePlainCover) {
    for (std::int32_t value : {0, 1, 2}) {
        surface.files.clear();
        surface.calls.clear();
        settings.Background = value;
        settings.BackgroundPath = "D:\\gone.jpg";
        background.loadLockBackground(kScreen1024, kFolder);
        ASSERT_EQ(surface.calls.size(), 3u) << value;
        EXPECT_EQ(surface.calls.front(), "size 0x0");
        EXPECT_EQ(surface.calls.back(), "hide");
        EXPECT_FALSE(background.naturalSize().has_value());
    }
    // The moving picture's clock still runs, but nothing comes back into view.
    surface.calls.clear();
    for (int tick = 0; tick < 85; ++tick) background.moveBackground(kScreen1024);
    EXPECT_THAT(surface.calls, ElementsAre("hide"));
    EXPECT_EQ(random.reseeds, 0);
}

// The box would be 1500 − 1800 = −300 wide, so the fit gives 0x0, centred at half the screen, 750
// and 600.
TEST_F(BackgroundPlacement, APictureTooLargeForATinyScreenShrinksToNothing) {
    settings.Background = 0;
    background.loadLockBackground({1500, 1200}, kFolder);  // smaller than the margins
    EXPECT_THAT(surface.calls, ElementsAre("size 0x0", "load C:\\Program Files\\Fernshade\\fernshade.jpg",
                                           "move 750,600", "size 0x0", "show"));
}

// Over 10000 draws every value stays in [0, 1), and the draws reach within 0.01 of both ends.
TEST(ClockRandomNumbers, StayInTheUnitInterval) {
    ClockRandom random;
    random.reseedFromClock();
    double lowest = 1, highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const double value = random.next();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, 0.01);
    EXPECT_GT(highest, 0.99);
}

}  // namespace
}  // namespace fernshade
