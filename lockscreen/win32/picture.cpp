#include "lockscreen/win32/picture.h"

namespace fernshade::win32 {

namespace {

using OwnedGlobal = Owned<HGLOBAL, GlobalFree>;
using OwnedFile = Owned<HANDLE, CloseHandle>;

// The whole file in movable global memory, as OleLoadPicture's stream wants it.
// The path is in the ANSI code page, like every path the program stores.
OwnedGlobal readWholeFile(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const OwnedFile file(handle);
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

}  // namespace

bool Picture::create(HWND parent) {
    registerClass(kClassName, nullptr, nullptr);
    return Window::create(kClassName, "", WS_CHILD, 0, 0, 0, 0, 0, parent, nullptr);
}

void Picture::clear() {
    picture_.reset();
    natural_ = {};
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

std::optional<HimetricSize> Picture::load(const std::string& path) {
    clear();
    OwnedGlobal memory = readWholeFile(path);
    if (!memory) return std::nullopt;
    const auto size = static_cast<LONG>(GlobalSize(memory.get()));
    IStream* rawStream = nullptr;
    // The stream frees the memory when it is released.
    if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, &rawStream))) return std::nullopt;
    memory.release();
    ComRef<IStream> stream(rawStream);

    void* rawPicture = nullptr;
    if (FAILED(OleLoadPicture(stream.get(), size, FALSE, IID_IPicture, &rawPicture)) || !rawPicture) {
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
        if (picture_) return 1;
        break;
    case WM_PAINT: paint(); return 0;
    default: break;
    }
    return defaultProcedure(message, wParam, lParam);
}

void Picture::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    if (dc && picture_) {
        RECT client{};
        GetClientRect(hwnd(), &client);
        // HIMETRIC runs bottom-up: start at the top edge and go down.
        picture_.get()->Render(dc, 0, 0, client.right, client.bottom, 0, natural_.height, natural_.width,
                               -natural_.height, &client);
    }
    EndPaint(hwnd(), &ps);
}

}  // namespace fernshade::win32
