/*
 * Works out in pixels the rectangle the cover fills and the box around all monitors, lays the
 * password prompt out in twips on the primary screen, and turns such twip points into pixel
 * offsets inside the cover.
 */
#include "lockscreen/cover_geometry.h"

#include <algorithm>

namespace fernshade {

PixelRect coverRectangle(const PixelRect& virtualScreen, int desktopRight, int desktopBottom) {
    // Both sides must be positive; otherwise the desktop's right and bottom become the size, each
    // raised to 0 when negative.
    if (virtualScreen.width > 0 && virtualScreen.height > 0) return virtualScreen;
    return {0, 0, std::max(desktopRight, 0), std::max(desktopBottom, 0)};
}

PixelRect boundingRectangle(const PixelRect* monitors, int count) {
    if (!monitors || count <= 0) return {};
    // Kept in 64 bits so left + width cannot overflow; monitors (0,0,1920,1080) and
    // (-1280,0,1280,1024) give (-1280,0,3200,1080).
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
    // On a 19200 x 10800 twip screen: rowLeft 16220, rowTop 10225, the box at 17315 (rowLeft +
    // 1095), the warning's top 9955.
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
