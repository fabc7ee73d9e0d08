// The cover's rectangle over every monitor, and the prompt in the primary
// screen's bottom-right corner.
#include <gtest/gtest.h>

#include <vector>

#include "lockscreen/cover_geometry.h"

namespace fernshade {
namespace {

TEST(CoverGeometry, RoundsHalvesToEven) {
    struct Case {
        double value;
        std::int64_t rounded;
    };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {2.5000001, 3}, {-0.5, 0}, {-1.5, -2}, {-2.4, -2},
                          {3.0, 3}, {1e30, 9000000000000000000}};
    for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;

    EXPECT_EQ(mulDivHalfEven(5, 1, 2), 2);    // 2.5
    EXPECT_EQ(mulDivHalfEven(7, 1, 2), 4);    // 3.5
    EXPECT_EQ(mulDivHalfEven(-5, 1, 2), -2);  // -2.5
    EXPECT_EQ(mulDivHalfEven(5, 1, -2), -2);
    EXPECT_EQ(mulDivHalfEven(2147483647, 2147483647, 3), 1537228671377473536);  // no overflow
    EXPECT_EQ(mulDivHalfEven(10, 10, 0), 0);
}

TEST(CoverGeometry, TwipsAndPixelsAtCommonDpis) {
    EXPECT_EQ(pixelsToTwips(1024, 96), 15360);
    EXPECT_EQ(pixelsToTwips(1024, 120), 12288);
    EXPECT_EQ(twipsToPixels(1095, 96), 73);
    EXPECT_EQ(twipsToPixels(1335, 96), 89);
    EXPECT_EQ(twipsToPixels(375, 96), 25);
    EXPECT_EQ(twipsToPixels(315, 96), 21);
    EXPECT_EQ(twipsToPixels(7.5, 96), 0);   // half a pixel, to even
    EXPECT_EQ(twipsToPixels(22.5, 96), 2);  // one and a half
    // A failed DPI query must not collapse the cover.
    EXPECT_EQ(pixelsToTwips(100, 0), 1500);
    EXPECT_EQ(twipsToPixels(1500, -1), 100);
}

TEST(CoverGeometry, BoundingRectangleOfMonitorLayouts) {
    struct Case {
        const char* name;
        std::vector<PixelRect> monitors;
        PixelRect expected;
    };
    const Case cases[] = {
        {"primary only", {{0, 0, 1024, 768}}, {0, 0, 1024, 768}},
        {"second to the right", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {0, 0, 3200, 1080}},
        {"second to the left", {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}}, {-1280, 0, 3200, 1080}},
        {"second above", {{0, 0, 1920, 1080}, {0, -1200, 1600, 1200}}, {0, -1200, 1920, 2280}},
        {"left and above, offset",
         {{0, 0, 1920, 1080}, {-1024, -300, 1024, 768}, {200, -900, 800, 900}},
         {-1024, -900, 2944, 1980}},
        {"second below and right of a gap", {{0, 0, 800, 600}, {1000, 700, 640, 480}}, {0, 0, 1640, 1180}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boundingRectangle(c.monitors.data(), static_cast<int>(c.monitors.size())), c.expected) << c.name;
    }
    EXPECT_EQ(boundingRectangle(nullptr, 0), PixelRect{});
}

TEST(CoverGeometry, CoverFillsTheVirtualScreenOrFallsBackToTheDesktop) {
    // The virtual screen wins, negative origin and all.
    EXPECT_EQ(coverRectangle({-1280, -200, 3200, 1280}, 1920, 1080), (PixelRect{-1280, -200, 3200, 1280}));
    EXPECT_EQ(coverRectangle({0, 0, 1024, 768}, 1024, 768), (PixelRect{0, 0, 1024, 768}));
    // Unknown virtual screen: the desktop window's rectangle, from (0, 0).
    EXPECT_EQ(coverRectangle({}, 1024, 768), (PixelRect{0, 0, 1024, 768}));
    EXPECT_EQ(coverRectangle({-5, -5, 0, 100}, 800, 600), (PixelRect{0, 0, 800, 600}));
    EXPECT_EQ(coverRectangle({}, -1, -1), (PixelRect{0, 0, 0, 0}));
}

TEST(CoverGeometry, PromptSitsInTheBottomRightOnAnyScreen) {
    const TwipSize screens[] = {{15360, 11520}, {19200, 14400}, {28800, 16200}, {3000, 2000}};
    for (const TwipSize& screen : screens) {
        const PromptLayout layout = placePasswordPrompt(screen);
        // The box's right edge 550 twips from the screen's right edge.
        EXPECT_EQ(layout.txtPassword.left + kTxtPasswordSize.width, screen.width - 550);
        // The label's bottom 200 twips above the screen's bottom, box on its top line.
        EXPECT_EQ(layout.label1.top + kLabel1Size.height, screen.height - 200);
        EXPECT_EQ(layout.txtPassword.top, layout.label1.top);
        // Label directly left of the box.
        EXPECT_EQ(layout.label1.left + kLabel1Size.width, layout.txtPassword.left);
        // Warning 270 twips above the label, aligned with it.
        EXPECT_EQ(layout.lbLastAttempt.left, layout.label1.left);
        EXPECT_EQ(layout.label1.top - layout.lbLastAttempt.top, 270);
    }
    const PromptLayout at1024 = placePasswordPrompt({15360, 11520});
    EXPECT_EQ(at1024.label1, (TwipPoint{12380, 10945}));
    EXPECT_EQ(at1024.txtPassword, (TwipPoint{13475, 10945}));
    EXPECT_EQ(at1024.lbLastAttempt, (TwipPoint{12380, 10675}));
}

TEST(CoverGeometry, PrimaryScreenPointsShiftIntoACoverWithANegativeOrigin) {
    const TwipPoint box = placePasswordPrompt({15360, 11520}).txtPassword;  // 898, 730 px on the primary
    EXPECT_EQ(toCoverPixels(box, 96, 96, {0, 0}), (PixelPoint{898, 730}));
    // A monitor left of and above the primary: the cover starts at (-1280, -1024).
    EXPECT_EQ(toCoverPixels(box, 96, 96, {-1280, -1024}), (PixelPoint{898 + 1280, 730 + 1024}));
    EXPECT_EQ(toCoverPixels({1440, 2880}, 120, 144, {0, 0}), (PixelPoint{120, 288}));
}

}  // namespace
}  // namespace fernshade
