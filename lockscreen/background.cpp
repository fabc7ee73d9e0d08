/*
 * Chooses, sizes and places the cover's background picture. loadLockBackground resets the state
 * through beginLoad, loads the file for the Background setting and lets pictureLoaded size it:
 * fitted and centred, or shrunk and placed at random. moveBackground counts its calls and makes
 * the picture jump every kTicksPerJump calls, reusing the natural size that pictureLoaded kept.
 * ClockRandom supplies the random places.
 */
#include "lockscreen/background.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace fernshade {

namespace {

// Narrows a 64-bit twip value into the 32-bit range that fitPicture takes, saturating instead of
// wrapping.
std::int32_t clampToLong(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

BackgroundChoice backgroundChoice(std::int32_t background) {
    switch (background) {
    // Only 0 and 1 name fixed pictures; every other value, negative ones too, means the user's own
    // picture.
    case 0: return BackgroundChoice::ProgramPicture;
    case 1: return BackgroundChoice::SmallMovingPicture;
    default: return BackgroundChoice::UserPicture;
    }
}

fs::path backgroundPicturePath(std::int32_t background, const fs::path& programFolder,
                               const std::string& backgroundPath) {
    fs::path picture = programFolder;
    switch (backgroundChoice(background)) {
    // += concatenates without a separator, so any separator must come from the name itself.
    case BackgroundChoice::ProgramPicture: return picture += kProgramPictureName;
    case BackgroundChoice::SmallMovingPicture: return picture += kSmallPictureName;
    case BackgroundChoice::UserPicture: break;
    }
    return fs::path(backgroundPath);
}

ScaleFactor smallPictureFactor(std::int64_t screenWidthTwips) {
    // Narrower screens shrink more: a 15000-twip screen gives 1/5, 18000 gives 1/4, 20000 gives
    // 8/25.
    if (screenWidthTwips < 15400) return {1, 5};
    if (screenWidthTwips < 19300) return {1, 4};
    return {8, 25};
}

TwipSize scaledPicture(TwipSize natural, ScaleFactor factor) {
    return {mulDivHalfEven(natural.width, factor.numerator, factor.denominator),
            mulDivHalfEven(natural.height, factor.numerator, factor.denominator)};
}

TwipSize fitPicture(std::int32_t pw, std::int32_t ph, std::int32_t bw, std::int32_t bh) {
    TwipSize fitted;
    // An empty picture stays 0 by 0; one that already fits keeps its size.
    if (pw == 0 && ph == 0) {
        fitted = {0, 0};
    } else if (pw <= bw && ph <= bh) {
        fitted = {pw, ph};
    } else if (pw > bw && ph <= bh) {
        fitted = {bw, mulDivHalfEven(ph, bw, pw)};
    } else if (pw <= bw && ph > bh) {
        fitted = {mulDivHalfEven(pw, bh, ph), bh};
    } else {
        // Example: an 8000 by 6000 picture in a 4000 by 5000 box is first fitted to the height at
        // about 6667 by 5000, is still too wide, and so becomes 4000 by 3000.
        fitted = {mulDivHalfEven(pw, bh, ph), bh};
        if (fitted.width > bw) fitted = {bw, mulDivHalfEven(ph, bw, pw)};
    }
    fitted.width = std::max<std::int64_t>(fitted.width, 0);
    fitted.height = std::max<std::int64_t>(fitted.height, 0);
    return fitted;
}

std::string fileExtension(std::string_view path) {
    const auto dot = path.rfind('.');
    // Without a dot the whole path counts as the extension; "Photo.JPG" gives "jpg".
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), lowerAscii);
    return extension;
}

bool IsImageFile(std::string_view FilePath) {
    const std::string extension = fileExtension(FilePath);
    return extension == "jpg" || extension == "jpeg" || extension == "bmp" || extension == "gif" ||
           extension == "ico";
}

void ClockRandom::reseedFromClock() {
    state_ = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

double ClockRandom::next() {
    // splitmix64: plenty for picking a place on the screen.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // The top 53 bits times 2^-53 give a double in [0, 1).
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

CoverBackground::CoverBackground(const Settings& settings, PictureSurface& surface, RandomSource& random)
    : settings_(settings), surface_(surface), random_(random) {}

TwipPoint CoverBackground::randomPlace(TwipSize screen, TwipSize picture) {
    // Reseeded from the clocks at each call, so each place starts from the time rather than from
    // the last draw.
    random_.reseedFromClock();
    const double r1 = random_.next();
    const double r2 = random_.next();
    return {static_cast<double>(screen.width - picture.width) * r1,
            static_cast<double>(screen.height - picture.height) * r2};
}

void CoverBackground::loadLockBackground(TwipSize screen, const fs::path& programFolder) {
    const fs::path path = beginLoad(programFolder);
    pictureLoaded(surface_.loadPicture(path), screen);
}

fs::path CoverBackground::beginLoad(const fs::path& programFolder) {
    // Resets the jump count, forgets the old size and shrinks the surface to 0 by 0 until the load
    // is done.
    backgroundTicks = 0;
    natural_.reset();
    surface_.setSize({0, 0});
    return backgroundPicturePath(settings_.Background, programFolder, settings_.BackgroundPath);
}

void CoverBackground::pictureLoaded(std::optional<TwipSize> natural, TwipSize screen) {
    const BackgroundChoice choice = backgroundChoice(settings_.Background);
    natural_ = natural;
    if (!natural_) {
        // No picture: the surface is hidden, and moveBackground will then only hide it again.
        surface_.setVisible(false);
        return;
    }
    TwipSize size;
    TwipPoint place;
    if (choice == BackgroundChoice::SmallMovingPicture) {
        size = scaledPicture(*natural_, smallPictureFactor(screen.width));
        place = randomPlace(screen, size);
    } else {
        // Other kinds are fitted inside the screen less kPictureMargin each way, then centred.
        size = fitPicture(clampToLong(natural_->width), clampToLong(natural_->height),
                          clampToLong(screen.width - kPictureMargin), clampToLong(screen.height - kPictureMargin));
        place = {static_cast<double>(screen.width - size.width) / 2, static_cast<double>(screen.height - size.height) * 0.5};
    }
    surface_.moveTo(place);
    surface_.setSize(size);
    surface_.setVisible(true);
}

void CoverBackground::moveBackground(TwipSize screen) {
    ++backgroundTicks;
    if (backgroundTicks < kTicksPerJump) return;
    backgroundTicks = 0;
    surface_.setVisible(false);
    if (!natural_) return;  // nothing loaded: the cover stays plain
    // The size is recomputed only to choose the place; the surface keeps its size.
    const TwipSize size = scaledPicture(*natural_, smallPictureFactor(screen.width));
    surface_.moveTo(randomPlace(screen, size));
    surface_.setVisible(true);
}

}  // namespace fernshade
