// Where the cover and its password prompt go. Windows hands us pixels and a
// DPI; the prompt's layout is reckoned in twips (1/1440 inch) like the rest of
// the cover, then turned into pixels once.
#pragma once

#include <cstdint>

#include "ui/twips.h"

namespace fernshade {

struct TwipSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const TwipSize&) const = default;
};

struct TwipPoint {
    double left = 0;
    double top = 0;
    bool operator==(const TwipPoint&) const = default;
};

// The rectangle the cover must fill: the whole virtual screen, so that a
// second monitor left of or above the primary one (negative origin) is hidden
// too. When the virtual screen is unknown (empty), the desktop window's
// rectangle is used as before: origin (0, 0), size right x bottom.
PixelRect coverRectangle(const PixelRect& virtualScreen, int desktopRight, int desktopBottom);

// The smallest rectangle holding every monitor; what Windows reports as the
// virtual screen. Empty input gives an empty rectangle.
PixelRect boundingRectangle(const PixelRect* monitors, int count);

// The prompt's design sizes.
inline constexpr TwipSize kLabel1Size{1095, 375};
inline constexpr TwipSize kTxtPasswordSize{1335, 315};

struct PromptLayout {
    TwipPoint label1;
    TwipPoint txtPassword;
    TwipPoint lbLastAttempt;
    bool operator==(const PromptLayout&) const = default;
};

// The prompt in the primary screen's bottom-right corner: the box's right edge
// 550 twips from the screen's right edge, the label directly left of it, both
// on one top line 200 twips above the bottom (by the label's height), and the
// last-attempt warning 270 twips above the label, aligned with it.
PromptLayout placePasswordPrompt(TwipSize screen, TwipSize label1 = kLabel1Size,
                                 TwipSize txtPassword = kTxtPasswordSize);

// A point reckoned from the primary screen's top-left, as a pixel offset inside
// the cover whose top-left lies at coverOrigin (screen coordinates, where the
// primary screen starts at 0, 0).
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};
PixelPoint toCoverPixels(TwipPoint onPrimary, int dpiX, int dpiY, PixelPoint coverOrigin);

}  // namespace fernshade
