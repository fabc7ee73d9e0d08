// The picture on the cover: which file, how large, where, and the jumps of the
// small picture. The picture control itself is behind PictureSurface, and the
// random numbers behind RandomSource, so the arithmetic can be checked exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lockscreen/cover_geometry.h"
#include "platform/file_system.h"
#include "settings/settings.h"

namespace fernshade {

inline constexpr char kProgramPictureName[] = "\\fernshade.jpg";
inline constexpr char kSmallPictureName[] = "\\fernshade_square.jpg";
// 900 twips of margin on each side of a large picture.
inline constexpr std::int64_t kPictureMargin = 1800;
// At 100 ms a locked tick, the small picture jumps every 8.5 seconds.
inline constexpr std::int16_t kTicksPerJump = 85;

enum class BackgroundChoice { ProgramPicture, SmallMovingPicture, UserPicture };

// 0 the program's picture, 1 the small moving one, anything else the user's.
BackgroundChoice backgroundChoice(std::int32_t background);
// The program's pictures lie in its own folder, kept wide (it may lie outside
// the ANSI code page); the user's picture is the stored ANSI text.
fs::path backgroundPicturePath(std::int32_t background, const fs::path& programFolder,
                               const std::string& backgroundPath);

// A scale kept as a fraction so that rounding halves to even is exact.
struct ScaleFactor {
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;
    double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
    bool operator==(const ScaleFactor&) const = default;
};

// 0.2 below 15400 twips of screen width, 0.25 below 19300, else 0.32.
ScaleFactor smallPictureFactor(std::int64_t screenWidthTwips);
TwipSize scaledPicture(TwipSize natural, ScaleFactor factor);

// Shrinks a picture into a box keeping its proportions; never enlarges it.
// Sizes are the picture's natural HIMETRIC numbers used as twips. A quotient
// whose divisor is 0 (possible only with a box of negative size) counts as 0,
// and any negative result is raised to 0.
TwipSize fitPicture(std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t boxWidth,
                    std::int32_t boxHeight);

// Text after the last ".", in lower case; the whole path when there is none.
std::string fileExtension(std::string_view path);
// Judged by the name alone: jpg, jpeg, bmp, gif or ico.
bool IsImageFile(std::string_view FilePath);

// Uniform numbers in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseedFromClock() = 0;
    virtual double next() = 0;
};

class ClockRandom final : public RandomSource {
public:
    void reseedFromClock() override;
    double next() override;

private:
    std::uint64_t state_ = 0x853c49e6748fea9bULL;
};

// The picture control on the cover, imgMain(1). Sizes and positions are in
// twips from the primary screen's top-left.
class PictureSurface {
public:
    virtual ~PictureSurface() = default;
    // The natural size in HIMETRIC, or nothing when the file cannot be read as
    // a picture; the control then holds no picture.
    virtual std::optional<TwipSize> loadPicture(const fs::path& path) = 0;
    virtual void setSize(TwipSize size) = 0;
    virtual void moveTo(TwipPoint position) = 0;
    virtual void setVisible(bool visible) = 0;
};

// loadLockBackground and moveBackground. A picture that cannot be loaded
// leaves the control empty and hidden: the cover then shows its plain
// background and the lock goes on.
class CoverBackground {
public:
    CoverBackground(const Settings& settings, PictureSurface& surface, RandomSource& random);

    // beginLoad and pictureLoaded at once, the picture read on the spot.
    void loadLockBackground(TwipSize screen, const fs::path& programFolder);
    // The lock's half: the control emptied and nothing to show until the
    // picture comes; returns the file to read.
    fs::path beginLoad(const fs::path& programFolder);
    // The picture's half, once its file has been read (nothing: it could not
    // be): sized and placed on the screen, or the control hidden.
    void pictureLoaded(std::optional<TwipSize> natural, TwipSize screen);
    void moveBackground(TwipSize screen);

    std::int16_t backgroundTicks = 0;
    const std::optional<TwipSize>& naturalSize() const { return natural_; }

private:
    TwipPoint randomPlace(TwipSize screen, TwipSize picture);

    const Settings& settings_;
    PictureSurface& surface_;
    RandomSource& random_;
    std::optional<TwipSize> natural_;
};

}  // namespace fernshade
