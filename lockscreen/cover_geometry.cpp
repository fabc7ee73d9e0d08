#include "lockscreen/cover_geometry.h"

#include <algorithm>
#include <cmath>

namespace fernshade {

namespace {

constexpr int kDefaultDpi = 96;

int usableDpi(int dpi) { return dpi > 0 ? dpi : kDefaultDpi; }

}  // namespace

std::int64_t roundHalfEven(double value) {
    // Out of range (or not a number) would be undefined to convert; clamp.
    constexpr double kLimit = 9.0e18;
    if (!(value > -kLimit)) return value != value ? 0 : static_cast<std::int64_t>(-kLimit);
    if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
    const double floor = std::floor(value);
    const double fraction = value - floor;
    auto result = static_cast<std::int64_t>(floor);
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2 != 0))) ++result;
    return result;
}

std::int64_t mulDivHalfEven(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return 0;
    std::int64_t n = a * b;
    std::int64_t d = c;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    if (r < 0) {  // floor division
        --q;
        r += d;
    }
    if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
    return q;
}

std::int64_t pixelsToTwips(std::int64_t pixels, int dpi) { return mulDivHalfEven(pixels, kTwipsPerInch, usableDpi(dpi)); }

int twipsToPixels(double twips, int dpi) {
    return static_cast<int>(roundHalfEven(twips * usableDpi(dpi) / kTwipsPerInch));
}

PixelRect coverRectangle(const PixelRect& virtualScreen, int desktopRight, int desktopBottom) {
    if (virtualScreen.width > 0 && virtualScreen.height > 0) return virtualScreen;
    return {0, 0, std::max(desktopRight, 0), std::max(desktopBottom, 0)};
}

PixelRect boundingRectangle(const PixelRect* monitors, int count) {
    if (!monitors || count <= 0) return {};
    std::int64_t left = monitors[0].left;
    std::int64_t top = monitors[0].top;
    std::int64_t right = left + monitors[0].width;
    std::int64_t bottom = top + monitors[0].height;
    for (int i = 1; i < count; ++i) {
        const PixelRect& m = monitors[i];
        left = std::min<std::int64_t>(left, m.left);
        top = std::min<std::int64_t>(top, m.top);
        right = std::max<std::int64_t>(right, std::int64_t{m.left} + m.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{m.top} + m.height);
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

PromptLayout placePasswordPrompt(TwipSize screen, TwipSize label1, TwipSize txtPassword) {
    const double rowLeft = static_cast<double>(screen.width - label1.width - txtPassword.width - 550);
    const double rowTop = static_cast<double>(screen.height - label1.height - 200);
    PromptLayout layout;
    layout.label1 = {rowLeft, rowTop};
    layout.txtPassword = {static_cast<double>(screen.width - txtPassword.width - 550), rowTop};
    layout.lbLastAttempt = {rowLeft, static_cast<double>(screen.height - label1.height - 470)};
    return layout;
}

PixelPoint toCoverPixels(TwipPoint onPrimary, int dpiX, int dpiY, PixelPoint coverOrigin) {
    return {twipsToPixels(onPrimary.left, dpiX) - coverOrigin.x, twipsToPixels(onPrimary.top, dpiY) - coverOrigin.y};
}

}  // namespace fernshade
