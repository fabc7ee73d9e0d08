// Sizing the cover's picture, and which files count as pictures.
#include <gtest/gtest.h>

#include "lockscreen/background.h"

namespace fernshade {
namespace {

// Each case gives picture width and height, then box width and height. A picture is only shrunk,
// never enlarged, and keeps its proportions. For example, 300x400 in 200x200 takes the smaller
// ratio, 200/400 = 0.5, and gives 150x200. Halves round to even, so 200x5 at 0.5 gives 2.5, which
// becomes 2, and 200x7 gives 3.5, which becomes 4. A negative box gives 0x0. A picture 0 wide in a
// 100x200 box is limited by height and gives 0x200.
TEST(BackgroundFit, FitPictureCases) {
    struct Case {
        const char* name;
        std::int32_t pw, ph, bw, bh;
        TwipSize expected;
    };
    const Case cases[] = {
        {"empty picture", 0, 0, 100, 100, {0, 0}},
        {"smaller is never enlarged", 50, 40, 100, 100, {50, 40}},
        {"exactly the box", 100, 100, 100, 100, {100, 100}},
        {"wider only", 200, 50, 100, 100, {100, 25}},
        {"taller only", 50, 200, 100, 100, {25, 100}},
        {"both larger, height limits", 300, 400, 200, 200, {150, 200}},
        {"both larger, width limits after all", 400, 300, 200, 200, {200, 150}},
        {"half rounds down to even", 200, 5, 100, 100, {100, 2}},
        {"half rounds up to even", 200, 7, 100, 100, {100, 4}},
        {"800x600 pixels on a 1024x768 screen", 21167, 15875, 13560, 9720, {12960, 9720}},
        {"huge picture, no overflow", 2147483647, 2147483647, 1000, 1000, {1000, 1000}},
        {"box of negative size gives nothing", 100, 100, -50, -50, {0, 0}},
        {"zero divisor counts as nothing", 0, 10, -5, 100, {0, 0}},
        {"zero width picture in a tall box", 0, 300, 100, 200, {0, 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(fitPicture(c.pw, c.ph, c.bw, c.bh), c.expected) << c.name;
}

// Screen width in twips picks the factor: below 15400 gives 0.2, below 19300 gives 0.25, and
// anything wider gives 0.32. Width 0 falls in the lowest band. The cases are written as pixels
// times 15.
TEST(BackgroundFit, SmallPictureFactorByScreenWidth) {
    struct Case {
        std::int64_t widthTwips;
        double factor;
    };
    const Case cases[] = {{1024 * 15, 0.2},  {15399, 0.2},  {15400, 0.25}, {1280 * 15, 0.25},
                          {19299, 0.25},     {19300, 0.32}, {1600 * 15, 0.32}, {0, 0.2}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(smallPictureFactor(c.widthTwips).value(), c.factor) << c.widthTwips;
}

// For the 6773 square: 6773 × 0.2 = 1354.6 gives 1355, 6773 × 0.25 = 1693.25 gives 1693, and 6773
// × 0.32 = 2167.36 gives 2167.
TEST(BackgroundFit, ScaledPictureRoundsHalvesToEven) {
    // 256 pixels are 6773 HIMETRIC.
    EXPECT_EQ(scaledPicture({6773, 6773}, smallPictureFactor(15360)), (TwipSize{1355, 1355}));
    EXPECT_EQ(scaledPicture({6773, 6773}, smallPictureFactor(19200)), (TwipSize{1693, 1693}));
    EXPECT_EQ(scaledPicture({6773, 6773}, smallPictureFactor(24000)), (TwipSize{2167, 2167}));
    EXPECT_EQ(scaledPicture({10, 14}, smallPictureFactor(19200)), (TwipSize{2, 4}));  // 2.5 and 3.5
    EXPECT_EQ(scaledPicture({0, 0}, smallPictureFactor(24000)), (TwipSize{0, 0}));
}

// fileExtension lowercases the text after the last dot, even when that dot sits in a folder name.
// With no dot it takes the whole text. Among these cases jpg, jpeg, gif, bmp and ico count as
// pictures, and png does not.
TEST(BackgroundFit, ImageFilesByTheirExtension) {
    struct Case {
        const char* path;
        const char* extension;
        bool image;
    };
    const Case cases[] = {
        {"photo.JPG", "jpg", true},
        {"c:\\a\\b.Gif", "gif", true},
        {"x.jpeg", "jpeg", true},
        {"x.BMP", "bmp", true},
        {"favicon.ico", "ico", true},
        {"photo.png", "png", false},
        {"photo", "photo", false},
        {"archive.jpg.txt", "txt", false},
        {"C:\\My.Pictures\\Photo", "pictures\\photo", false},
        {"trailing.", "", false},
        {"", "", false},
        {"JPG", "jpg", true},  // no dot: the whole name is taken as the extension
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(IsImageFile(c.path), c.image) << c.path;
    }
}

// Background 0 and 1 pick the program's own pictures in the given folder. Any other value,
// negative ones included, uses the user's path as given, so an empty path gives an empty result.
TEST(BackgroundFit, PictureFileByBackgroundSetting) {
    EXPECT_EQ(backgroundPicturePath(0, "C:\\Fernshade", "D:\\me.bmp").string(), "C:\\Fernshade\\fernshade.jpg");
    EXPECT_EQ(backgroundPicturePath(1, "C:\\Fernshade", "D:\\me.bmp").string(), "C:\\Fernshade\\fernshade_square.jpg");
    EXPECT_EQ(backgroundPicturePath(2, "C:\\Fernshade", "D:\\me.bmp").string(), "D:\\me.bmp");
    EXPECT_EQ(backgroundPicturePath(-3, "C:\\Fernshade", "D:\\me.bmp").string(), "D:\\me.bmp");
    EXPECT_EQ(backgroundPicturePath(99, "C:\\Fernshade", "").string(), "");
}

}  // namespace
}  // namespace fernshade
