// Window layouts are drawn in twips (1/1440 inch); the screen wants pixels.
#pragma once

#include <cstdint>

namespace fernshade {

struct TwipRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// twips * dpi / 1440, halves rounded to the even neighbour, held within the
// 32-bit range. A dpi of 0 or less gives 0.
std::int32_t twipsToPixels(std::int32_t twips, std::int32_t dpi);

// Each edge and length is converted on its own, as the form designer did, so
// that neighbouring controls keep their distances.
PixelRect toPixels(const TwipRect& rect, std::int32_t dpiX, std::int32_t dpiY);

// `inner` is relative to `container`; the result is relative to the
// container's own parent.
TwipRect within(const TwipRect& container, const TwipRect& inner);

}  // namespace fernshade
