#include "ui/text_fit.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace fernshade {
namespace {

// Texts that need `lines` lines of 13 pixels at any width, or as many as a
// one-line width of `line` pixels wraps into.
struct Measure {
    std::map<std::size_t, int> lines;
    std::map<std::size_t, int> lineWidth;
    std::map<std::size_t, int> widths;  // a button's caption, a label's longest word
    int operator()(std::size_t i) const {
        auto w = widths.find(i);
        return w == widths.end() ? 0 : w->second;
    }
    int operator()(std::size_t i, int width) const {
        if (auto w = lineWidth.find(i); w != lineWidth.end()) return 13 * ((w->second + width - 1) / width);
        auto l = lines.find(i);
        return 13 * (l == lines.end() ? 1 : l->second);
    }
};

FitBox box(int left, int top, int width, int height, FitKind kind = FitKind::Other, int page = -1) {
    return {{left, top, width, height}, page, kind};
}

// A window with a tab control of two pages; page 0 has two frames, one above
// the other; the first frame has a two-line label, a box beside it and a
// button below; OK lies below the tab control.
std::vector<FitBox> window() {
    return {
        box(8, 8, 400, 300, FitKind::Container),          // 0 tab control
        box(24, 40, 360, 100, FitKind::Container, 0),     // 1 first frame
        box(40, 60, 150, 26, FitKind::Text, 0),           // 2 label, two lines
        box(200, 60, 150, 21, FitKind::Other, 0),         // 3 box beside it
        box(40, 100, 80, 25, FitKind::Other, 0),          // 4 button below it
        box(24, 150, 360, 60, FitKind::Container, 0),     // 5 second frame
        box(40, 170, 100, 13, FitKind::Text, 0),          // 6 its label
        box(24, 40, 360, 100, FitKind::Container, 1),     // 7 page 1's frame
        box(40, 60, 100, 21, FitKind::Other, 1),          // 8 page 1's box
        box(300, 316, 100, 25, FitKind::Other),           // 9 OK
        box(24, 150, 360, 90, FitKind::Container, 1),     // 10 page 1's second frame
    };
}

FittedLayout fit(const std::vector<FitBox>& boxes, int width, int height, const Measure& measure) {
    return fitToText(boxes, width, height, 4, measure, measure);
}

std::vector<PixelRect> rectsOf(const std::vector<FitBox>& boxes) {
    std::vector<PixelRect> rects;
    for (const FitBox& b : boxes) rects.push_back(b.rect);
    return rects;
}

TEST(FitToText, NothingMovesWhereEveryTextFits) {
    const auto boxes = window();
    const FittedLayout fitted = fit(boxes, 416, 349, Measure{{{2, 2}}, {}});
    EXPECT_EQ(fitted.rects, rectsOf(boxes));
    EXPECT_EQ(fitted.clientWidth, 416);
    EXPECT_EQ(fitted.clientHeight, 349);
}

TEST(FitToText, ALabelGrowsAndWhatLiesBelowMovesWithItUpToTheWindow) {
    const auto boxes = window();
    // The label needs four lines: 26 pixels more.
    const FittedLayout fitted = fit(boxes, 416, 349, Measure{{{2, 4}}, {}});
    std::vector<PixelRect> expected = rectsOf(boxes);
    expected[2].height += 26;
    expected[4].top += 26;     // the button below it
    expected[1].height += 26;  // its frame keeps the room it left below the button
    expected[5].top += 26;     // the frame below, with its label
    expected[6].top += 26;
    // The tab control's room is kept below its lowest frame, page 1's second,
    // which page 0's still does not reach: nothing more moves, on page 1 neither.
    EXPECT_EQ(fitted.rects, expected);
    EXPECT_EQ(fitted.clientHeight, 349);
}

TEST(FitToText, AGrownPageGrowsTheTabControlAndTheWindowWithoutMovingTheOtherPage) {
    const auto boxes = window();
    // The second frame's label needs 8 lines: 91 pixels more.
    const FittedLayout fitted = fit(boxes, 416, 349, Measure{{{6, 8}}, {}});
    std::vector<PixelRect> expected = rectsOf(boxes);
    expected[6].height += 91;
    expected[5].height += 91;
    // Page 1's second frame (bottom 240) was the lowest; page 0's now ends at 301.
    expected[0].height += 301 - 240;
    expected[9].top += 61;
    EXPECT_EQ(fitted.rects, expected);
    EXPECT_EQ(fitted.clientHeight, 349 + 61);
}

TEST(FitToText, ALabelSizedToItsTextWrapsBeforeItsNeighbour) {
    std::vector<FitBox> boxes = {
        box(0, 0, 300, 100, FitKind::Container),   // 0 frame
        box(10, 20, 150, 13, FitKind::SizedText),  // 1 label running into...
        box(120, 16, 100, 21),                     // 2 ...the box beside it
        box(10, 50, 100, 13, FitKind::SizedText),  // 3 a label that fits
    };
    const FittedLayout fitted = fit(boxes, 300, 120, Measure{{}, {{1, 150}}});
    // 106 pixels of room before the box (less the gap): two lines.
    EXPECT_EQ(fitted.rects[1], (PixelRect{10, 20, 106, 26}));
    EXPECT_EQ(fitted.rects[2], boxes[2].rect) << "beside it: stays";
    EXPECT_EQ(fitted.rects[3], (PixelRect{10, 63, 100, 13}));
    EXPECT_EQ(fitted.rects[0].height, 113);
}

TEST(FitToText, ControlsLyingOnABackgroundTextGoBelowItsLastLine) {
    std::vector<FitBox> boxes = {
        box(10, 10, 200, 100, FitKind::Background),  // 0 text the check box lies on
        box(10, 90, 13, 13),                         // 1 check box
        box(30, 90, 80, 13, FitKind::SizedText),     // 2 its label
        box(150, 120, 60, 25),                       // 3 a button below
    };
    // Seven lines end at 101: the controls on it go to 105.
    const FittedLayout fitted = fit(boxes, 220, 150, Measure{{{0, 7}}, {}});
    EXPECT_EQ(fitted.rects[1].top, 105);
    EXPECT_EQ(fitted.rects[2].top, 105);
    EXPECT_EQ(fitted.rects[0].height, 115);
    EXPECT_EQ(fitted.rects[3].top, 135);
    EXPECT_EQ(fitted.clientHeight, 165);
    // Five lines end at 85, the gap above the check box kept: all is as drawn.
    EXPECT_EQ(fit(boxes, 220, 150, Measure{{{0, 5}}, {}}).rects, rectsOf(boxes));
}

TEST(FitToText, AWordTooLongToWrapTakesRoomFromTheFieldsLinedUpBesideIt) {
    std::vector<FitBox> boxes = {
        box(0, 0, 300, 100, FitKind::Container),   // 0 frame
        box(10, 20, 45, 13, FitKind::SizedText),   // 1 "Unlock:" running into...
        box(50, 16, 200, 21, FitKind::Field),      // 2 ...its edit box
        box(10, 50, 30, 13, FitKind::SizedText),   // 3 "Lock:"
        box(50, 46, 200, 21, FitKind::Field),      // 4 its edit box, lined up
    };
    const FittedLayout fitted = fit(boxes, 300, 120, Measure{{}, {}, {{1, 45}, {3, 30}}});
    EXPECT_EQ(fitted.rects[1], boxes[1].rect);
    EXPECT_EQ(fitted.rects[2], (PixelRect{59, 16, 191, 21}));
    EXPECT_EQ(fitted.rects[4], (PixelRect{59, 46, 191, 21}));
    // Beside a button the word stays as it is: a button gives up no room.
    boxes[4].kind = FitKind::Button;
    EXPECT_EQ(fit(boxes, 300, 120, Measure{{}, {}, {{1, 45}, {3, 30}}}).rects, rectsOf(boxes));
}

TEST(FitToText, AButtonWidensToTheRightThenToTheLeft) {
    const std::vector<FitBox> boxes = {
        box(0, 0, 300, 100, FitKind::Container),  // 0 frame
        box(10, 20, 100, 25, FitKind::Button),    // 1 needs 110: room on its right
        box(190, 20, 100, 25, FitKind::Button),   // 2 needs 120: 6 on its right, the rest on its left
        box(10, 60, 280, 25, FitKind::Button),    // 3 needs 300: more than the frame has
    };
    const FittedLayout fitted = fit(boxes, 300, 120, Measure{{}, {}, {{1, 110}, {2, 120}, {3, 300}}});
    EXPECT_EQ(fitted.rects[1], (PixelRect{10, 20, 110, 25}));
    EXPECT_EQ(fitted.rects[2], (PixelRect{176, 20, 120, 25}));
    EXPECT_EQ(fitted.rects[3].width, 300);
}

}  // namespace
}  // namespace fernshade
