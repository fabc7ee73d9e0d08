/*
 * Turns dialog coordinates given in twips into pixels at a given DPI, rounding to the nearest
 * pixel with ties to even, and places one rectangle's origin inside another's.
 */
#include "security/dialog_geometry.h"

#include <limits>

namespace fernshade {

// A zero or negative DPI gives 0. Example at 96 DPI: 15 twips times 96 is 1440, which is exactly
// one pixel.
std::int32_t twipsToPixels(std::int32_t twips, std::int32_t dpi) {
    if (dpi <= 0) return 0;
    constexpr std::int64_t kTwipsPerInch = 1440;
    // The product is taken in 64 bits so that no 32-bit twips value times a 32-bit DPI can
    // overflow.
    const std::int64_t scaled = static_cast<std::int64_t>(twips) * dpi;
    // Floor division, so that negative positions round the same way.
    std::int64_t quotient = scaled / kTwipsPerInch;
    std::int64_t remainder = scaled % kTwipsPerInch;
    // C++ division truncates toward zero: -720 / 1440 gives quotient 0 and remainder -720,
    // corrected here to -1 and 720.
    if (remainder < 0) {
        remainder += kTwipsPerInch;
        --quotient;
    }
    // Ties go to the even neighbour: at 48 DPI, 15 twips (720) rounds to 0, 45 twips (2160) to 2,
    // and -15 twips to 0.
    if (2 * remainder > kTwipsPerInch || (2 * remainder == kTwipsPerInch && quotient % 2 != 0)) ++quotient;
    // Results beyond the 32-bit range are held at its ends.
    if (quotient > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (quotient < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(quotient);
}

PixelRect toPixels(const TwipRect& rect, std::int32_t dpiX, std::int32_t dpiY) {
    return {twipsToPixels(rect.left, dpiX), twipsToPixels(rect.top, dpiY), twipsToPixels(rect.width, dpiX),
            twipsToPixels(rect.height, dpiY)};
}

TwipRect within(const TwipRect& container, const TwipRect& inner) {
    // Width and height are kept; only the origin is shifted by the container's.
    return {container.left + inner.left, container.top + inner.top, inner.width, inner.height};
}

}  // namespace fernshade
