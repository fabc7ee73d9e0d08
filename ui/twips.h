// Window layouts are drawn in twips (1/1440 inch); the screen wants pixels.
// The one conversion every window of the program uses.
#pragma once

#include <cstdint>

namespace fernshade {

inline constexpr int kTwipsPerInch = 1440;
// What Windows assumes when nothing else is known.
inline constexpr int kDefaultDpi = 96;

struct TwipRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Rounds to the nearest integer, halves to the even neighbour; values beyond
// +-9e18 (or not a number) are held at the limit (0 for not a number).
std::int64_t roundHalfEven(double value);
// a * b / c rounded half to even, exact for any 32-bit operands; 0 when c is 0.
std::int64_t mulDivHalfEven(std::int64_t a, std::int64_t b, std::int64_t c);

// twips * dpi / 1440, halves rounded to the even neighbour, held within the
// 32-bit range. A dpi of 0 or less (a failed device query) is taken as 96, so
// that no window or cover collapses to nothing.
int twipsToPixels(double twips, int dpi);
std::int64_t pixelsToTwips(std::int64_t pixels, int dpi);

// Each edge and length is converted on its own, as the form designer did, so
// that neighbouring controls keep their distances.
PixelRect toPixels(const TwipRect& rect, int dpiX, int dpiY);

// `inner` is relative to `container`; the result is relative to the
// container's own parent.
constexpr TwipRect within(const TwipRect& container, const TwipRect& inner) {
    return {container.left + inner.left, container.top + inner.top, inner.width, inner.height};
}

}  // namespace fernshade
