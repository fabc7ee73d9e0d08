#include "lockscreen/win32/picture.h"

#include <wincodec.h>

#include <cstring>
#include <string>
#include <vector>

namespace fernshade::win32 {

namespace {


// The whole file in movable global memory, as OleLoadPicture's stream wants it.
// The path is wide: the program's own pictures may lie in a folder the ANSI
// code page cannot spell.
OwnedGlobal readWholeFile(const fs::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const OwnedHandle file(handle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        static_cast<std::uintmax_t>(size.QuadPart) > Picture::kMaxFileBytes) {
        return {};
    }
    const auto bytes = static_cast<DWORD>(size.QuadPart);
    OwnedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return {};
    void* data = GlobalLock(memory.get());
    if (!data) return {};
    DWORD read = 0;
    const bool complete = ReadFile(file.get(), data, bytes, &read, nullptr) && read == bytes;
    GlobalUnlock(memory.get());
    if (!complete) return {};
    return memory;
}

// JPEG, GIF and PNG are decoded by the system's imaging library. Through
// OleLoadPicture it comes in by COM, which keeps it, and the libraries it
// brings, for the rest of the process (about 1 MB of private memory under Wine,
// all day long for a picture decoded once per lock). Loaded here, it leaves
// again with the last of its objects. Any other content goes to OleLoadPicture.
const CLSID* imagingDecoderFor(const BYTE* data, std::size_t size) {
    struct Signature {
        const char* bytes;
        std::size_t length;
        const CLSID* decoder;
    };
    static const Signature signatures[] = {
        {"\xFF\xD8", 2, &CLSID_WICJpegDecoder},
        {"GIF8", 4, &CLSID_WICGifDecoder},
        {"\x89PNG", 4, &CLSID_WICPngDecoder},
    };
    for (const Signature& signature : signatures) {
        if (size >= signature.length && std::memcmp(data, signature.bytes, signature.length) == 0) {
            return signature.decoder;
        }
    }
    return nullptr;
}

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using ConvertBitmapSourceFunction = HRESULT(WINAPI*)(REFWICPixelFormatGUID, IWICBitmapSource*, IWICBitmapSource**);

// Pixels with the top bit of their alpha clear are transparent, as OLE counts
// them: they become black, and set bits in a mask of their own (none when every
// pixel shows). False when the mask cannot be made.
bool separateTransparent(std::uint32_t* pixels, UINT width, UINT height, OwnedBitmap& mask) {
    const UINT rowBytes = (width + 15) / 16 * 2;  // monochrome rows end on a word
    std::vector<BYTE> bits;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            std::uint32_t& pixel = pixels[static_cast<std::size_t>(y) * width + x];
            if (pixel & 0x80000000u) continue;
            if (bits.empty()) bits.assign(static_cast<std::size_t>(rowBytes) * height, 0);
            pixel = 0;
            bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<BYTE>(0x80u >> (x % 8));
        }
    }
    if (bits.empty()) return true;
    mask.reset(CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, bits.data()));
    return static_cast<bool>(mask);
}

std::optional<PictureData> decodeWithImagingLibrary(const BYTE* data, DWORD size, const CLSID& decoderClass) {
    // By its full path in the system folder, as COM would have loaded it (a bare
    // name would search the program's folder first, and Windows 7 without its
    // loader update refuses LOAD_LIBRARY_SEARCH_SYSTEM32). Declared first: it is
    // freed after every object it made is released.
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    const std::wstring libraryPath = std::wstring(system, length) + L"\\windowscodecs.dll";
    const OwnedModule library(LoadLibraryExW(libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) return std::nullopt;
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "DllGetClassObject")));
    const auto convert = reinterpret_cast<ConvertBitmapSourceFunction>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "WICConvertBitmapSource")));
    if (!getClassObject || !convert) return std::nullopt;

    const auto create = [getClassObject](const CLSID& object, const IID& wanted) -> void* {
        void* factory = nullptr;
        if (FAILED(getClassObject(object, IID_IClassFactory, &factory)) || !factory) return nullptr;
        const ComRef<IClassFactory> owned(static_cast<IClassFactory*>(factory));
        void* created = nullptr;
        if (FAILED(owned.get()->CreateInstance(nullptr, wanted, &created))) return nullptr;
        return created;
    };
    const ComRef<IWICImagingFactory> imaging(
        static_cast<IWICImagingFactory*>(create(CLSID_WICImagingFactory, IID_IWICImagingFactory)));
    if (!imaging) return std::nullopt;
    // The library's own stream over the bytes, as OleLoadPicture gives it: it refuses a seek past
    // their end. Over a stream of HGLOBAL memory, which allows one, Wine's JPEG decoder now and
    // then crashed on a file whose first marker claims more bytes than the file has.
    IWICStream* rawStream = nullptr;
    if (FAILED(imaging.get()->CreateStream(&rawStream)) || !rawStream) return std::nullopt;
    const ComRef<IWICStream> stream(rawStream);
    if (FAILED(stream.get()->InitializeFromMemory(const_cast<BYTE*>(data), size))) return std::nullopt;
    const ComRef<IWICBitmapDecoder> decoder(
        static_cast<IWICBitmapDecoder*>(create(decoderClass, IID_IWICBitmapDecoder)));
    if (!decoder) return std::nullopt;
    if (FAILED(decoder.get()->Initialize(stream.get(), WICDecodeMetadataCacheOnLoad))) return std::nullopt;
    IWICBitmapFrameDecode* rawFrame = nullptr;
    if (FAILED(decoder.get()->GetFrame(0, &rawFrame)) || !rawFrame) return std::nullopt;
    const ComRef<IWICBitmapFrameDecode> frame(rawFrame);
    IWICBitmapSource* rawSource = nullptr;
    if (FAILED(convert(GUID_WICPixelFormat32bppBGRA, frame.get(), &rawSource)) || !rawSource) return std::nullopt;
    const ComRef<IWICBitmapSource> source(rawSource);

    UINT width = 0;
    UINT height = 0;
    if (FAILED(source.get()->GetSize(&width, &height)) || width == 0 || height == 0) return std::nullopt;
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (width > 0x7fffffffu / 4 || height > 0x7fffffffu || bytes > 0x7fffffffu) return std::nullopt;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top row first, as the decoder gives them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    PictureData decoded;
    decoded.pixels.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!decoded.pixels || !bits) return std::nullopt;
    const WICRect whole{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    if (FAILED(source.get()->CopyPixels(&whole, width * 4, static_cast<UINT>(bytes), static_cast<BYTE*>(bits)))) {
        return std::nullopt;
    }
    if (!separateTransparent(static_cast<std::uint32_t*>(bits), width, height, decoded.transparent)) {
        return std::nullopt;
    }
    decoded.pixelSize = {static_cast<LONG>(width), static_cast<LONG>(height)};
    return decoded;
}

// Pixels in HIMETRIC at the screen's resolution, as OLE measures a bitmap.
HimetricSize himetricOfPixels(SIZE pixels) {
    HDC screen = GetDC(nullptr);
    const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return {MulDiv(pixels.cx, 2540, dpiX > 0 ? dpiX : 96), MulDiv(pixels.cy, 2540, dpiY > 0 ? dpiY : 96)};
}

}  // namespace

bool Picture::create(HWND parent) {
    registerClass(kClassName, nullptr, nullptr);
    return Window::create(kClassName, "", WS_CHILD, 0, 0, 0, 0, 0, parent, nullptr);
}

void Picture::clear() {
    picture_.reset();
    pixels_.reset();
    transparent_.reset();
    pixelSize_ = {};
    natural_ = {};
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

std::optional<PictureData> Picture::read(const fs::path& path) {
    OwnedGlobal memory = readWholeFile(path);
    if (!memory) return std::nullopt;
    const auto size = static_cast<DWORD>(GlobalSize(memory.get()));
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory.get()));
    if (!bytes) return std::nullopt;
    const CLSID* decoderClass = imagingDecoderFor(bytes, size);
    std::optional<PictureData> decoded;
    if (decoderClass) {
        // The imaging library's objects live on this thread only as long as the decode.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        decoded = decodeWithImagingLibrary(bytes, size, *decoderClass);
        if (SUCCEEDED(com)) CoUninitialize();
    }
    GlobalUnlock(memory.get());
    if (decoderClass) return decoded;
    PictureData data;
    data.bytes = std::move(memory);
    return data;
}

std::optional<HimetricSize> Picture::load(const fs::path& path) {
    std::optional<PictureData> data = read(path);
    if (!data) {
        clear();
        return std::nullopt;
    }
    return adopt(std::move(*data));
}

std::optional<HimetricSize> Picture::adopt(PictureData data) {
    clear();
    if (data.pixels) {
        pixels_ = std::move(data.pixels);
        transparent_ = std::move(data.transparent);
        pixelSize_ = data.pixelSize;
        natural_ = himetricOfPixels(pixelSize_);
        if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
        return natural_;
    }
    if (!data.bytes) return std::nullopt;

    const auto size = static_cast<DWORD>(GlobalSize(data.bytes.get()));
    IStream* rawStream = nullptr;
    // The stream frees the memory when it is released.
    if (FAILED(CreateStreamOnHGlobal(data.bytes.get(), TRUE, &rawStream))) return std::nullopt;
    data.bytes.release();
    const ComRef<IStream> stream(rawStream);
    void* rawPicture = nullptr;
    if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture, &rawPicture)) || !rawPicture) {
        return std::nullopt;
    }
    ComRef<IPicture> picture(static_cast<IPicture*>(rawPicture));
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    if (FAILED(picture.get()->get_Width(&width)) || FAILED(picture.get()->get_Height(&height))) return std::nullopt;

    picture_ = std::move(picture);
    natural_ = {width, height};
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
    return natural_;
}

LRESULT Picture::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND:
        // The picture covers every pixel; without one the cover's colour shows.
        if (hasPicture()) return 1;
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd(), &ps)) paint(dc);
        EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paint(reinterpret_cast<HDC>(wParam)); return 0;
    default: break;
    }
    return defaultProcedure(message, wParam, lParam);
}

void Picture::paint(HDC dc) {
    RECT client{};
    GetClientRect(hwnd(), &client);
    if (picture_) {
        // HIMETRIC runs bottom-up: start at the top edge and go down.
        picture_.get()->Render(dc, 0, 0, client.right, client.bottom, 0, natural_.height, natural_.width,
                               -natural_.height, &client);
        return;
    }
    if (!pixels_) return;
    HDC source = CreateCompatibleDC(dc);
    if (!source) return;
    const int saved = SaveDC(dc);
    const HGDIOBJ before = SelectObject(source, transparent_ ? transparent_.get() : pixels_.get());
    if (transparent_) {
        // What lies beneath shows through the transparent pixels, as through an OLE picture's.
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, pixelSize_.cx, pixelSize_.cy, SRCAND);
        SelectObject(source, pixels_.get());
        StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, pixelSize_.cx, pixelSize_.cy, SRCPAINT);
    } else {
        StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, pixelSize_.cx, pixelSize_.cy, SRCCOPY);
    }
    SelectObject(source, before);
    DeleteDC(source);
    RestoreDC(dc, saved);
}

}  // namespace fernshade::win32
