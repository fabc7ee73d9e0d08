/*
 * Checks the conversion from twips to screen pixels at a given resolution: the rounding of halves
 * to the even pixel, the fallback for a failed resolution query, results that stay within the
 * 32-bit range for the largest inputs, and nested rectangles whose offsets are added in twips and
 * converted once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ui/twips.h"

namespace fernshade {
namespace {

TEST(TwipsToPixels, RoundsHalvesToEven) {
    struct Case {
        std::int32_t twips;
        std::int32_t dpi;
        std::int32_t pixels;
    };
    // Expected pixels are twips × dpi / 1440, rounded: 855 at 120 gives 71.25 and so 71, −18 at
    // 120 gives −1.5 and so −2, and 100 at 0 or −96 dpi is taken at 96, giving 6.67 and so 7.
    const Case cases[] = {
        {0, 96, 0},       {15, 96, 1},      {3735, 96, 249},   {855, 96, 57},
        {7, 96, 0},       {8, 96, 1},       // 0.47 and 0.53
        {1440, 120, 120}, {855, 120, 71},   // 71.25
        {18, 120, 2},     {6, 120, 0},      // exact halves: 1.5 -> 2, 0.5 -> 0
        {30, 120, 2},     {42, 120, 4},     // 2.5 -> 2, 3.5 -> 4
        {-6, 120, 0},     {-18, 120, -2},   {-30, 120, -2},  {-8, 96, -1},
        {240, 144, 24},   {375, 144, 38},   // 37.5 -> 38
        {100, 0, 7},      {100, -96, 7},  // a failed query counts as 96 dpi
    };
    for (const Case& c : cases) {
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi << " dpi";
    }
}

// The product of the largest values overflows 32 bits, yet kMax at 1440 dpi must still come back
// exactly as kMax.
TEST(TwipsToPixels, HugeValuesStayInRange) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(twipsToPixels(kMax, kMax), kMax);
    EXPECT_EQ(twipsToPixels(kMin, kMax), kMin);
    EXPECT_EQ(twipsToPixels(kMax, 1440), kMax);
}

TEST(DialogGeometry, NestedRectsAddUpBeforeConversion) {
    // A control inside a frame inside a tab control, as the first-run dialog has it.
    const TwipRect tab{120, 120, 5055, 3375};
    const TwipRect frame = within(tab, {240, 360, 4575, 2775});
    const TwipRect button = within(frame, {3120, 2280, 1335, 375});
    // Offsets add up to a left of 120 + 240 + 3120 = 3480 and a top of 2760 twips: at 96 dpi that
    // is 232 and 184, with a width of 1335 giving 89; at 120 dpi horizontally the left is 290 and
    // the width 111.25, giving 111.
    EXPECT_EQ(toPixels(button, 96, 96), (PixelRect{232, 184, 89, 25}));
    // Different horizontal and vertical resolution.
    EXPECT_EQ(toPixels(button, 120, 96), (PixelRect{290, 184, 111, 25}));
}

}  // namespace
}  // namespace fernshade
