// The padlocks the notification area shows, at the size it draws icons in at
// the screen's resolution (16 pixels at 96 dpi, 24 at 144), not scaled down
// from the large icon.
#include "engine/win32/tray_menu.h"

#include <gtest/gtest.h>

namespace fernshade::testing {
namespace {

TEST(TrayPadlocks, SizedForTheResolution) {
    win32::TrayMenu menu;
    for (bool on : {true, false}) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(menu.trayIcon(on), &info)) << on;
        BITMAP picture{};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
        EXPECT_EQ(picture.bmWidth, GetSystemMetrics(SM_CXSMICON)) << on;
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    EXPECT_NE(menu.trayIcon(true), menu.trayIcon(false));
}

}  // namespace
}  // namespace fernshade::testing
