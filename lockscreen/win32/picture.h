// imgMain(1): a child window that shows one picture (JPEG, BMP, GIF or ICO)
// stretched to its own size. The mouse goes through it to the cover beneath,
// so it never takes a click or a move from the cover.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ui/win32/win32_support.h"
#include "ui/win32/window.h"

namespace fernshade::win32 {

inline void releaseComObject(IUnknown* object) { object->Release(); }
template <class Interface>
using ComRef = Owned<Interface*, releaseComObject>;

// Keeps COM usable on this thread for as long as it lives (pictures are COM
// objects). Declare it before anything that holds a COM object.
class ComApartment {
public:
    ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialized_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialized_;
};

// A picture's natural size in HIMETRIC (hundredths of a millimetre).
struct HimetricSize {
    long width = 0;
    long height = 0;
};

inline void deleteBitmap(HBITMAP bitmap) { DeleteObject(bitmap); }
using OwnedBitmap = Owned<HBITMAP, deleteBitmap>;
using OwnedGlobal = Owned<HGLOBAL, GlobalFree>;

// A picture file read and, where the imaging library decodes it, decoded:
// what takes time, done on any thread. Only plain handles, no COM object, so
// it can be handed from a worker to the window's thread.
struct PictureData {
    // JPEG, GIF and PNG: 32-bit pixels, and where some of them are
    // transparent, a mask (set bits transparent) with those pixels black.
    OwnedBitmap pixels;
    OwnedBitmap transparent;
    SIZE pixelSize{};
    // Any other kind: the file's bytes, for OLE to read.
    OwnedGlobal bytes;
};

class Picture : public Window {
public:
    static constexpr char kClassName[] = "Fernshade.imgMain";
    // Larger files are refused rather than read into memory whole.
    static constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;

    bool create(HWND parent);
    // Reads and decodes a picture file on the calling thread. Nothing when it
    // is missing, unreadable, too large or not a picture.
    static std::optional<PictureData> read(const fs::path& path);
    // Replaces the picture with one read before. On any failure the control
    // is left empty and nothing is returned.
    std::optional<HimetricSize> adopt(PictureData data);
    // read and adopt at once.
    std::optional<HimetricSize> load(const fs::path& path);
    void clear();
    bool hasPicture() const { return picture_ || pixels_; }

protected:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void paint(HDC dc);

    // BMP, ICO and the other kinds OLE reads by itself.
    ComRef<IPicture> picture_;
    // JPEG, GIF and PNG, decoded here: 32-bit pixels, and where some of them
    // are transparent, a mask (set bits transparent) with those pixels black.
    OwnedBitmap pixels_;
    OwnedBitmap transparent_;
    SIZE pixelSize_{};
    HimetricSize natural_{};
};

}  // namespace fernshade::win32
