/*
 * Converts layout sizes between twips and pixels, rounding halves to the even neighbour. Whole
 * twips in the 32-bit range go through exact integer arithmetic in mulDivHalfEven. Any other value
 * goes through floating point and roundHalfEven. Both paths clamp the result into int, and a dpi
 * of zero or less is replaced by kDefaultDpi before either path runs.
 */
#include "ui/twips.h"

#include <cmath>
#include <limits>

namespace fernshade {

namespace {

int usableDpi(int dpi) { return dpi > 0 ? dpi : kDefaultDpi; }

int clampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::int64_t roundHalfEven(double value) {
    // Out of range (or not a number) would be undefined to convert; clamp.
    constexpr double kLimit = 9.0e18;
    // The test !(value > -kLimit) is also true for not-a-number, because every comparison with it
    // is false. Not-a-number is then told apart by value != value and gives 0.
    if (!(value > -kLimit)) return value != value ? 0 : static_cast<std::int64_t>(-kLimit);
    if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
    const double floor = std::floor(value);
    const double fraction = value - floor;
    auto result = static_cast<std::int64_t>(floor);
    // Worked values: 2.5 has floor 2 and fraction 0.5, and 2 is even, so it stays 2. 3.5 becomes
    // 4. -2.5 has floor -3 and fraction 0.5, and -3 is odd, so it becomes -2.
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
    // C++ division truncates toward zero: -7 / 2 gives q -3, r -1, which is adjusted to q -4, r 1.
    // The rounding test below can then rely on r lying in [0, d).
    if (r < 0) {  // floor division
        --q;
        r += d;
    }
    // At 120 dpi, 6 twips gives n 720 and d 1440, so q 0 and r 720: an exact half with even q, so
    // the result stays 0. 18 twips gives q 1 and r 720, which rounds up to 2.
    if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
    return q;
}

int twipsToPixels(double twips, int dpi) {
    const int usable = usableDpi(dpi);
    constexpr double kWhole = 2147483648.0;
    // Whole twips in the 32-bit range are converted exactly.
    if (twips == std::floor(twips) && twips >= -kWhole && twips < kWhole) {
        return clampToInt(mulDivHalfEven(static_cast<std::int64_t>(twips), usable, kTwipsPerInch));
    }
    return clampToInt(roundHalfEven(twips * usable / kTwipsPerInch));
}

std::int64_t pixelsToTwips(std::int64_t pixels, int dpi) {
    return mulDivHalfEven(pixels, kTwipsPerInch, usableDpi(dpi));
}

PixelRect toPixels(const TwipRect& rect, int dpiX, int dpiY) {
    return {twipsToPixels(rect.left, dpiX), twipsToPixels(rect.top, dpiY), twipsToPixels(rect.width, dpiX),
            twipsToPixels(rect.height, dpiY)};
}

}  // namespace fernshade
