// The picture control on its own: every kind of picture it reads, measured and
// drawn stretched to the control, and the imaging library gone once it is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "lockscreen/win32/picture.h"
#include "tests/win32/cover/cover_test_support.h"

namespace fernshade::win32 {
namespace {

constexpr COLORREF kBeneath = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

std::string picturePath(const char* name) {
    return testing::windowsPath(std::string(FERNSHADE_TEST_PICTURES) + "/" + name);
}

bool closeTo(COLORREF actual, COLORREF expected) {
    const auto channel = [](COLORREF colour, int shift) { return static_cast<int>((colour >> shift) & 0xff); };
    for (int shift : {0, 8, 16}) {
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > 24) return false;
    }
    return true;
}

// A control of a size of its own in a hidden parent, drawn on request into a
// bitmap that already holds the colour of what lies beneath.
class PictureControl : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 24;

    PictureControl() {
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        picture.create(parent);
        SetWindowPos(picture.hwnd(), nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, canvas);
    }
    ~PictureControl() override {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(canvas);
        DestroyWindow(parent);
    }

    void draw() {
        const RECT all{0, 0, kWidth, kHeight};
        HBRUSH brush = CreateSolidBrush(kBeneath);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SendMessageA(picture.hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
    }

    ComApartment com;
    HWND parent = nullptr;
    Picture picture;
    HBITMAP canvas = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

TEST_F(PictureControl, EveryKindIsMeasuredAndDrawnStretchedWithItsTransparencyKept) {
    struct Case {
        const char* file;
        int width;
        int height;
        COLORREF right;  // the left half is red
    };
    const Case cases[] = {
        {"halves.jpg", 32, 16, kBlue},        {"halves.bmp", 32, 16, kBlue},
        {"halves.gif", 32, 16, kBlue},        {"halves.png", 32, 16, kBlue},
        {"see-through.gif", 32, 16, kBeneath}, {"see-through.png", 32, 16, kBeneath},
        {"see-through.ico", 32, 32, kBeneath},
    };
    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto natural = picture.load(picturePath(c.file));
        ASSERT_TRUE(natural.has_value());
        EXPECT_NEAR(natural->width, c.width * 2540.0 / dpiX, 1);
        EXPECT_NEAR(natural->height, c.height * 2540.0 / dpiY, 1);
        EXPECT_TRUE(picture.hasPicture());

        draw();
        // Quarter and three quarters across the control: the middle of each half, whatever the stretch.
        for (int y : {2, kHeight / 2, kHeight - 3}) {
            const COLORREF left = GetPixel(dc, kWidth / 4, y);
            const COLORREF right = GetPixel(dc, kWidth * 3 / 4, y);
            EXPECT_TRUE(closeTo(left, kRed)) << "row " << y << " left " << std::hex << left;
            EXPECT_TRUE(closeTo(right, c.right)) << "row " << y << " right " << std::hex << right;
        }
        EXPECT_TRUE(closeTo(GetPixel(dc, kWidth - 1, kHeight - 1), c.right)) << "the picture reaches the far corner";
    }

    picture.clear();
    EXPECT_FALSE(picture.hasPicture());
    draw();
    EXPECT_EQ(GetPixel(dc, kWidth / 4, kHeight / 2), kBeneath) << "an empty control draws nothing";
}

TEST_F(PictureControl, TheImagingLibraryLeavesOnceThePictureIsRead) {
    // Nothing in these tests loads it but the pictures the cover tests read before.
    EXPECT_EQ(GetModuleHandleA("windowscodecs.dll"), nullptr) << "left loaded by an earlier picture";
    for (const char* file : {"halves.jpg", "see-through.gif", "see-through.png"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(picture.load(picturePath(file)).has_value());
        EXPECT_EQ(GetModuleHandleA("windowscodecs.dll"), nullptr);
    }
    // A file that starts like a JPEG and is none: the library refuses it and goes as well.
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string fake = std::string(folder) + "fernshade-fake.jpg";
    {
        std::ofstream out(fake, std::ios::binary | std::ios::trunc);
        out << "\xFF\xD8\xFF\xE0 and then no picture at all";
    }
    EXPECT_FALSE(picture.load(fake).has_value());
    DeleteFileA(fake.c_str());
    EXPECT_EQ(GetModuleHandleA("windowscodecs.dll"), nullptr);

    draw();
    EXPECT_TRUE(closeTo(GetPixel(dc, kWidth / 4, kHeight / 2), kBeneath)) << "a refused file leaves the control empty";
}

}  // namespace
}  // namespace fernshade::win32
