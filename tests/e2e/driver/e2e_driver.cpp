// e2e_driver: drives a Windows desktop under Wine the way a person would, for the end-to-end tests.
//
// Every command prints one JSON object per line on standard output and exits with 0 on success,
// 1 when what was asked for did not happen (not found, timed out, refused), 2 on a usage error.
// See tests/e2e/README.md for the command list.

#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "menu_probe.h"

namespace {

enum class Outcome { ok = 0, failed = 1, usage = 2 };

// ---------------------------------------------------------------- output

class JsonLine {
public:
    JsonLine& add(std::string_view key, std::string_view value)
    {
        field(key);
        quote(value);
        return *this;
    }
    JsonLine& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
    JsonLine& add(std::string_view key, long long value)
    {
        field(key);
        text_ += std::to_string(value);
        return *this;
    }
    JsonLine& add(std::string_view key, int value) { return add(key, static_cast<long long>(value)); }
    JsonLine& add(std::string_view key, unsigned value) { return add(key, static_cast<long long>(value)); }
    JsonLine& add(std::string_view key, unsigned long value) { return add(key, static_cast<long long>(value)); }
    JsonLine& add(std::string_view key, bool value)
    {
        field(key);
        text_ += value ? "true" : "false";
        return *this;
    }
    JsonLine& add(std::string_view key, const RECT& r)
    {
        field(key);
        text_ += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                 "," + std::to_string(r.bottom) + "]";
        return *this;
    }
    void print() const
    {
        std::fputs(("{" + text_ + "}\n").c_str(), stdout);
        std::fflush(stdout);
    }

private:
    void field(std::string_view key)
    {
        if (!text_.empty()) text_ += ",";
        quote(key);
        text_ += ":";
    }
    void quote(std::string_view s)
    {
        text_ += '"';
        for (unsigned char c : s) {
            switch (c) {
            case '"': text_ += "\\\""; break;
            case '\\': text_ += "\\\\"; break;
            case '\n': text_ += "\\n"; break;
            case '\r': text_ += "\\r"; break;
            case '\t': text_ += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x80) {
                    // ANSI text of the window: pass bytes through as \u00XX so the JSON stays ASCII.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    text_ += buf;
                } else {
                    text_ += static_cast<char>(c);
                }
            }
        }
        text_ += '"';
    }
    std::string text_;
};

Outcome fail(std::string_view command, std::string_view error)
{
    JsonLine().add("ok", false).add("command", command).add("error", error).print();
    return Outcome::failed;
}

Outcome usage(std::string_view error)
{
    JsonLine().add("ok", false).add("error", error).add("usage", true).print();
    return Outcome::usage;
}

// ---------------------------------------------------------------- arguments

class Args {
public:
    Args(int argc, char** argv, int first)
    {
        for (int i = first; i < argc; ++i) {
            std::string a = argv[i];
            if (a.rfind("--", 0) == 0) {
                std::string key = a.substr(2);
                auto eq = key.find('=');
                if (eq != std::string::npos) {
                    options_[key.substr(0, eq)] = key.substr(eq + 1);
                } else if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) {
                    options_[key] = argv[++i];
                } else {
                    options_[key] = "";
                }
            } else {
                positional_.push_back(a);
            }
        }
    }
    std::optional<std::string> get(const std::string& key) const
    {
        auto it = options_.find(key);
        if (it == options_.end()) return std::nullopt;
        return it->second;
    }
    bool has(const std::string& key) const { return options_.count(key) != 0; }
    long number(const std::string& key, long fallback) const
    {
        auto v = get(key);
        if (!v || v->empty()) return fallback;
        return std::strtol(v->c_str(), nullptr, 0);
    }
    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::map<std::string, std::string> options_;
    std::vector<std::string> positional_;
};

// ---------------------------------------------------------------- windows

std::string className(HWND w)
{
    char buf[256] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

// Controls that keep their text to themselves: only WM_GETTEXT reads it (a
// tooltip answers it with the tip it shows, such as the tray icon's).
bool holdsOwnText(const std::string& cls)
{
    return _stricmp(cls.c_str(), "Edit") == 0 || _strnicmp(cls.c_str(), "RichEdit", 8) == 0 ||
           _stricmp(cls.c_str(), "ComboBox") == 0 || _stricmp(cls.c_str(), "tooltips_class32") == 0;
}

std::string windowText(HWND w)
{
    if (holdsOwnText(className(w))) {
        char buf[1024] = {};
        SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 1000, nullptr);
        return buf;
    }
    // Read without a message: a window whose thread is busy (the program sleeps during its
    // start) must still be found by its title.
    wchar_t wide[1024] = {};
    int n = InternalGetWindowText(w, wide, 1024);
    char buf[2048] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, n, buf, sizeof buf - 1, nullptr, nullptr);
    return buf;
}

std::string hwndText(HWND w)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(w)));
    return buf;
}

JsonLine describe(HWND w)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    RECT r{};
    GetWindowRect(w, &r);
    LONG ex = GetWindowLongA(w, GWL_EXSTYLE);
    JsonLine j;
    j.add("hwnd", hwndText(w))
        .add("pid", pid)
        .add("class", className(w))
        .add("title", windowText(w))
        .add("visible", IsWindowVisible(w) != FALSE)
        .add("topmost", (ex & WS_EX_TOPMOST) != 0)
        .add("enabled", IsWindowEnabled(w) != FALSE)
        .add("rect", r);
    // What a person reads off a check box or a slider.
    const std::string cls = className(w);
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        DWORD_PTR state = 0;
        if (SendMessageTimeoutA(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state)) j.add("check", static_cast<long long>(state));
    } else if (lstrcmpiA(cls.c_str(), TRACKBAR_CLASSA) == 0) {
        DWORD_PTR position = 0;
        if (SendMessageTimeoutA(w, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position)) j.add("position", static_cast<long long>(position));
    }
    return j;
}

// Removes the '&' that marks a mnemonic, so "&Exit" and "Exit" both name the same caption.
std::string plainCaption(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
            continue;
        }
        if (s[i] == '\t') break;  // accelerator text of a menu item
        out += s[i];
    }
    return out;
}

struct WindowFilter {
    std::optional<std::string> title, titleContains, cls;
    std::optional<DWORD> pid;
    std::optional<HWND> hwnd;
    bool visibleOnly = false;

    static WindowFilter from(const Args& a)
    {
        WindowFilter f;
        f.title = a.get("title");
        f.titleContains = a.get("title-contains");
        f.cls = a.get("class");
        if (a.has("pid")) f.pid = static_cast<DWORD>(a.number("pid", 0));
        if (a.has("hwnd")) f.hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(a.get("hwnd")->c_str(), nullptr, 0)));
        f.visibleOnly = a.has("visible");
        return f;
    }
    bool matches(HWND w) const
    {
        if (hwnd && *hwnd != w) return false;
        if (visibleOnly && !IsWindowVisible(w)) return false;
        if (cls && className(w) != *cls) return false;
        if (pid) {
            DWORD p = 0;
            GetWindowThreadProcessId(w, &p);
            if (p != *pid) return false;
        }
        if (title || titleContains) {
            std::string t = windowText(w);
            if (title && t != *title) return false;
            if (titleContains && t.find(*titleContains) == std::string::npos) return false;
        }
        return true;
    }
};

BOOL CALLBACK collectWindow(HWND w, LPARAM into)
{
    reinterpret_cast<std::vector<HWND>*>(into)->push_back(w);
    return TRUE;
}

std::vector<HWND> topLevelWindows()
{
    std::vector<HWND> out;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::vector<HWND> childWindows(HWND parent)
{
    std::vector<HWND> out;
    EnumChildWindows(parent, collectWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::vector<HWND> findTopLevel(const WindowFilter& f)
{
    std::vector<HWND> out;
    for (HWND w : topLevelWindows())
        if (f.matches(w)) out.push_back(w);
    return out;
}

using Clock = std::chrono::steady_clock;

// Polls `probe` every 50 ms until it yields a value or the timeout runs out.
template <class Probe>
auto pollUntil(long timeoutMs, Probe probe) -> decltype(probe())
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (auto v = probe()) return v;
        if (Clock::now() >= deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<HWND> resolveWindow(const Args& a, long timeoutMs)
{
    WindowFilter f = WindowFilter::from(a);
    return pollUntil(timeoutMs, [&]() -> std::optional<HWND> {
        auto found = findTopLevel(f);
        if (found.empty()) return std::nullopt;
        return found.front();
    });
}

// ---------------------------------------------------------------- input

void sendInputs(std::vector<INPUT>& inputs)
{
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT keyInput(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    switch (vk) {
    case VK_LWIN: case VK_RWIN: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
    case VK_RCONTROL: case VK_RMENU: case VK_APPS:
        in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default: break;
    }
    return in;
}

std::optional<WORD> keyByName(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::map<std::string, WORD> named = {
        {"ctrl", VK_CONTROL}, {"control", VK_CONTROL}, {"alt", VK_MENU}, {"shift", VK_SHIFT},
        {"win", VK_LWIN}, {"lwin", VK_LWIN}, {"rwin", VK_RWIN}, {"tab", VK_TAB},
        {"esc", VK_ESCAPE}, {"escape", VK_ESCAPE}, {"enter", VK_RETURN}, {"return", VK_RETURN},
        {"space", VK_SPACE}, {"backspace", VK_BACK}, {"del", VK_DELETE}, {"delete", VK_DELETE},
        {"ins", VK_INSERT}, {"insert", VK_INSERT}, {"home", VK_HOME}, {"end", VK_END},
        {"pgup", VK_PRIOR}, {"pgdn", VK_NEXT}, {"up", VK_UP}, {"down", VK_DOWN},
        {"left", VK_LEFT}, {"right", VK_RIGHT}, {"apps", VK_APPS}, {"menu", VK_APPS},
        {"lctrl", VK_LCONTROL}, {"rctrl", VK_RCONTROL}, {"lalt", VK_LMENU}, {"ralt", VK_RMENU},
        {"lshift", VK_LSHIFT}, {"rshift", VK_RSHIFT},
    };
    if (auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 24) return static_cast<WORD>(VK_F1 + n - 1);
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
    return std::nullopt;
}

// "alt+tab" presses the modifiers in order, the last key, then releases in reverse order,
// all in one SendInput so nothing else can slip between the presses.
bool sendChord(const std::string& chord)
{
    std::vector<WORD> keys;
    size_t start = 0;
    for (;;) {
        size_t plus = chord.find('+', start);
        std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        auto vk = keyByName(part);
        if (!vk) return false;
        keys.push_back(*vk);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    std::vector<INPUT> inputs;
    for (WORD k : keys) inputs.push_back(keyInput(k, false));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) inputs.push_back(keyInput(*it, true));
    sendInputs(inputs);
    return true;
}

// One press or one release alone: a key held down across something, then let go.
bool sendOneKey(const std::string& name, bool up)
{
    auto vk = keyByName(name);
    if (!vk) return false;
    std::vector<INPUT> inputs{keyInput(*vk, up)};
    sendInputs(inputs);
    return true;
}

// Types text as real key strokes (virtual keys, with shift where the layout needs it), so a
// keyboard hook sees them just as it would see a person typing.
bool sendText(const std::string& text)
{
    std::vector<INPUT> inputs;
    for (unsigned char c : text) {
        SHORT scan = VkKeyScanA(static_cast<char>(c));
        if (scan == -1) return false;
        WORD vk = LOBYTE(scan);
        BYTE shifts = HIBYTE(scan);
        if (shifts & 1) inputs.push_back(keyInput(VK_SHIFT, false));
        if (shifts & 2) inputs.push_back(keyInput(VK_CONTROL, false));
        if (shifts & 4) inputs.push_back(keyInput(VK_MENU, false));
        inputs.push_back(keyInput(vk, false));
        inputs.push_back(keyInput(vk, true));
        if (shifts & 4) inputs.push_back(keyInput(VK_MENU, true));
        if (shifts & 2) inputs.push_back(keyInput(VK_CONTROL, true));
        if (shifts & 1) inputs.push_back(keyInput(VK_SHIFT, true));
    }
    sendInputs(inputs);
    return true;
}

enum class MouseButton { left, right, middle };

std::optional<MouseButton> buttonByName(const std::string& s)
{
    if (s.empty() || s == "left") return MouseButton::left;
    if (s == "right") return MouseButton::right;
    if (s == "middle") return MouseButton::middle;
    return std::nullopt;
}

INPUT mouseMoveInput(int x, int y)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((x * 65535LL + w / 2) / std::max(1, w - 1));
    in.mi.dy = static_cast<LONG>((y * 65535LL + h / 2) / std::max(1, h - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return in;
}

INPUT mouseButtonInput(MouseButton b, bool up)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    switch (b) {
    case MouseButton::left: in.mi.dwFlags = up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN; break;
    case MouseButton::right: in.mi.dwFlags = up ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN; break;
    case MouseButton::middle: in.mi.dwFlags = up ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_MIDDLEDOWN; break;
    }
    return in;
}

void mouseMove(int x, int y)
{
    std::vector<INPUT> in{mouseMoveInput(x, y)};
    sendInputs(in);
}

// Until the cursor stands where it was sent, give or take the rounding of absolute
// coordinates (a position off the screen is never reached: the wait ends at its deadline).
void waitForCursorAt(int x, int y)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    POINT at{};
    while (GetCursorPos(&at) && (std::abs(at.x - x) > 1 || std::abs(at.y - y) > 1) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void mouseClick(int x, int y, MouseButton b, int clicks)
{
    mouseMove(x, y);
    // Let the move land first: the button events go to the window under the new position.
    waitForCursorAt(x, y);
    std::vector<INPUT> in;
    for (int i = 0; i < clicks; ++i) {
        in.push_back(mouseButtonInput(b, false));
        in.push_back(mouseButtonInput(b, true));
    }
    sendInputs(in);
}

POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// ---------------------------------------------------------------- tray

// Wine without a tray on the X server shows the notification icons in its own window,
// "Wine System Tray"; each icon is a child window there. With an XEMBED tray the same icon
// windows are top-level and docked into it. Both are found here, so tests read alike.
struct TrayIcon {
    HWND window;
    HWND host;  // the fallback tray window, or nullptr for a docked icon
};

const char* const kTrayHostClass = "__winex11_standalone_tray";
const char* const kTrayIconClass = "__winex11_tray_icon";

std::vector<TrayIcon> trayIcons()
{
    std::vector<TrayIcon> out;
    for (HWND w : topLevelWindows()) {
        std::string cls = className(w);
        if (cls == kTrayHostClass) {
            for (HWND c : childWindows(w))
                if (className(c) == kTrayIconClass && IsWindowVisible(c)) out.push_back({c, w});
        } else if (cls == kTrayIconClass && IsWindowVisible(w)) {
            out.push_back({w, nullptr});
        }
    }
    return out;
}

std::vector<HWND> trayIconWindows()
{
    std::vector<HWND> out;
    for (const auto& icon : trayIcons()) out.push_back(icon.window);
    return out;
}

void describeTray()
{
    for (HWND w : topLevelWindows()) {
        if (className(w) == kTrayHostClass) describe(w).add("kind", "host").print();
    }
    int index = 0;
    for (const auto& icon : trayIcons()) {
        describe(icon.window).add("kind", "icon").add("index", index++).add("docked", icon.host == nullptr).print();
    }
}

std::optional<TrayIcon> trayIconAt(const Args& a)
{
    auto icons = trayIcons();
    long index = a.number("index", 0);
    if (index < 0 || index >= static_cast<long>(icons.size())) return std::nullopt;
    return icons[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- tray icon pictures

// Which of a program's icon resources the tray shows. The way from a program's icon to the
// tray's pixels is long (the shell copies the bits to explorer, Wine's tray paints its copy
// shrunk to the small size, without the alpha channel), so no painting of our own matches it.
// Instead each candidate takes the same way: the driver adds the resource icon, loaded at the
// large size as LoadIcon loads it, as an icon of its own, reads that icon's pixels off the
// screen, and removes it again. The candidate whose pixels equal the program's icon is the one
// shown; the distances say how near each came.
struct IconLook {
    int id;
    long long distance;  // sum of the absolute colour differences over all pixels
};

class Pixels {
public:
    Pixels(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    ~Pixels()
    {
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    bool valid() const { return dc_ && bitmap_ && bits_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Copies what the screen shows under the window (the X server's pixels, as a person sees them).
    bool capture(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        HDC screen = GetDC(nullptr);
        if (!screen) return false;
        BOOL copied = BitBlt(dc_, 0, 0, width_, height_, screen, r.left, r.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        GdiFlush();
        return copied != FALSE;
    }
    // True when some pixel differs from the top-left one, the tray's background.
    bool painted() const
    {
        DWORD background = bits_[0] & 0xFFFFFF;
        return std::any_of(bits_, bits_ + width_ * height_, [&](DWORD p) { return (p & 0xFFFFFF) != background; });
    }
    long long distance(const Pixels& other) const
    {
        if (other.width_ != width_ || other.height_ != height_) return -1;
        long long sum = 0;
        for (int i = 0; i < width_ * height_; ++i) {
            DWORD a = bits_[i], b = other.bits_[i];
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        }
        return sum;
    }
    // A binary PPM of the pixels, for a person to look at when a match goes wrong.
    bool save(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
        for (int i = 0; i < width_ * height_; ++i) {
            unsigned char rgb[3] = {static_cast<unsigned char>(bits_[i] >> 16), static_cast<unsigned char>(bits_[i] >> 8),
                                    static_cast<unsigned char>(bits_[i])};
            std::fwrite(rgb, 1, 3, f);
        }
        return std::fclose(f) == 0;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

class ResourceModule {
public:
    explicit ResourceModule(const std::string& path)
        : module_(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE))
    {
    }
    ~ResourceModule()
    {
        if (module_) FreeLibrary(module_);
    }
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// A hidden window of the driver's own that owns the sample icons while they are shown.
class SampleIconOwner {
public:
    SampleIconOwner()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "E2eDriver.IconSample";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "E2E icon sample", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        shell_ = LoadLibraryA("shell32.dll");
        if (shell_)
            notify_ = reinterpret_cast<NotifyProc>(reinterpret_cast<void*>(GetProcAddress(shell_, "Shell_NotifyIconA")));
    }
    ~SampleIconOwner()
    {
        if (window_) DestroyWindow(window_);
        if (shell_) FreeLibrary(shell_);
    }
    SampleIconOwner(const SampleIconOwner&) = delete;
    SampleIconOwner& operator=(const SampleIconOwner&) = delete;

    bool valid() const { return window_ && notify_; }

    // Shows `icon` in the tray as this window's icon `id`; false when the shell refused it.
    bool add(UINT id, HICON icon) { return call(NIM_ADD, id, icon); }
    void remove(UINT id) { call(NIM_DELETE, id, nullptr); }

private:
    using NotifyProc = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
    bool call(DWORD message, UINT id, HICON icon)
    {
        NOTIFYICONDATAA data{};
        data.cbSize = NOTIFYICONDATAA_V1_SIZE;
        data.hWnd = window_;
        data.uID = id;
        data.uFlags = icon ? NIF_ICON : 0;
        data.hIcon = icon;
        return notify_(message, &data) != FALSE;
    }

    HWND window_ = nullptr;
    HMODULE shell_ = nullptr;
    NotifyProc notify_ = nullptr;
};

struct IconHandle {
    HICON icon;
    ~IconHandle()
    {
        if (icon) DestroyIcon(icon);
    }
};

std::vector<HWND> trayIconWindows();

// Wine's tray paints a changed icon over the old one without clearing it first (the icon window
// has no background of its own), so after a change the screen shows the two pictures blended.
// Repainting the tray window with its background, as it is repainted whenever it is uncovered,
// leaves only the current icon.
void repaintTray(HWND iconWindow)
{
    HWND host = GetParent(iconWindow);
    RedrawWindow(host ? host : iconWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Reads the icon window's pixels once the painting has settled: two equal reads in a row, with
// an icon on them.
bool captureSettled(HWND window, Pixels& into)
{
    Pixels previous(into.width(), into.height());
    if (!into.valid() || !previous.valid()) return false;
    bool first = true;
    return pollUntil(5000, [&] {
        bool ok = into.capture(window) && into.painted() && !first && into.distance(previous) == 0;
        first = false;
        if (!ok) previous.capture(window);
        return ok;
    });
}

// The pixels of one resource icon as the tray shows it; nullopt when it cannot be shown.
// The program hands the tray the icon's small image, as the notification area wants it.
std::optional<long long> sampleDistance(SampleIconOwner& owner, HMODULE module, int id, const Pixels& shown,
                                        const std::optional<std::string>& saveTo)
{
    IconHandle icon{static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                  LR_DEFAULTCOLOR))};
    if (!icon.icon) return std::nullopt;
    std::vector<HWND> before = trayIconWindows();
    const UINT sampleId = 0xE2E0 + static_cast<UINT>(id);
    if (!owner.add(sampleId, icon.icon)) return std::nullopt;
    HWND window = pollUntil(5000, [&]() -> HWND {
        for (HWND w : trayIconWindows())
            if (std::find(before.begin(), before.end(), w) == before.end()) return w;
        return nullptr;
    });
    std::optional<long long> result;
    if (window) {
        Pixels sample(shown.width(), shown.height());
        repaintTray(window);
        if (captureSettled(window, sample)) {
            result = sample.distance(shown);
            if (saveTo) sample.save(*saveTo + "-" + std::to_string(id) + ".ppm");
        }
    }
    owner.remove(sampleId);
    pollUntil(5000, [&] { return !IsWindow(window) || !IsWindowVisible(window); });
    return result;
}

std::vector<int> parseIds(const std::string& text)
{
    std::vector<int> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) ids.push_back(std::atoi(part.c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

Outcome lookAtTrayIcon(HWND iconWindow, const Args& a)
{
    auto exe = a.get("exe");
    auto idText = a.get("ids");
    if (!exe || !idText) return usage("tray look needs --exe PATH --ids ID,ID... [--save PATH-PREFIX]");
    std::vector<int> ids = parseIds(*idText);
    if (ids.empty()) return usage("tray look needs at least one icon id");
    ResourceModule module(*exe);
    if (!module.get()) return fail("tray look", "cannot open " + *exe);
    SampleIconOwner owner;
    if (!owner.valid()) return fail("tray look", "cannot show icons of its own");

    RECT r{};
    GetWindowRect(iconWindow, &r);
    Pixels shown(r.right - r.left, r.bottom - r.top);
    repaintTray(iconWindow);
    if (!captureSettled(iconWindow, shown)) return fail("tray look", "cannot read the icon off the screen");
    auto saveTo = a.get("save");
    if (saveTo) shown.save(*saveTo + "-shown.ppm");

    std::vector<IconLook> looks;
    for (int id : ids) {
        auto d = sampleDistance(owner, module.get(), id, shown, saveTo);
        if (!d) return fail("tray look", "cannot show icon resource " + std::to_string(id) + " for comparison");
        looks.push_back({id, *d});
        JsonLine().add("kind", "candidate").add("id", id).add("distance", *d).print();
    }
    auto nearest = std::min_element(looks.begin(), looks.end(),
                                    [](const IconLook& x, const IconLook& y) { return x.distance < y.distance; });
    long long runnerUp = -1;
    for (const auto& l : looks)
        if (&l != &*nearest && (runnerUp < 0 || l.distance < runnerUp)) runnerUp = l.distance;
    JsonLine()
        .add("ok", true)
        .add("command", "tray look")
        .add("match", nearest->id)
        .add("distance", nearest->distance)
        .add("runner_up", runnerUp)
        .add("pixels", shown.width() * shown.height())
        .print();
    return Outcome::ok;
}

// ---------------------------------------------------------------- menus

struct MenuItem {
    int position;
    std::string caption;
    bool separator, enabled, checked;
    RECT rect;
};

HWND openPopupMenuWindow()
{
    for (HWND w : topLevelWindows())
        if (className(w) == "#32768" && IsWindowVisible(w)) return w;
    return nullptr;
}

// Owns what a probe of another process's menu needs; all of it is released on every path.
class MenuProbe {
public:
    MenuProbe()
    {
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(kMenuProbeSize), kMenuProbeMapping);
        if (mapping_) view_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, kMenuProbeSize));
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dll = path;
        dll = dll.substr(0, dll.find_last_of("\\/") + 1) + kMenuProbeDll;
        library_ = LoadLibraryA(dll.c_str());
    }
    ~MenuProbe()
    {
        if (hook_) UnhookWindowsHookEx(hook_);
        if (library_) FreeLibrary(library_);
        if (view_) UnmapViewOfFile(view_);
        if (mapping_) CloseHandle(mapping_);
    }
    MenuProbe(const MenuProbe&) = delete;
    MenuProbe& operator=(const MenuProbe&) = delete;

    // The menu's lines as the hook wrote them, or nothing when the probe could not run.
    std::optional<std::string> read(HWND menuWindow)
    {
        if (!view_ || !library_) return std::nullopt;
        auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(library_, kMenuProbeHook)));
        DWORD thread = GetWindowThreadProcessId(menuWindow, nullptr);
        if (!proc || !thread) return std::nullopt;
        hook_ = SetWindowsHookExA(WH_CALLWNDPROC, proc, library_, thread);
        if (!hook_) return std::nullopt;
        view_[0] = 0;
        DWORD_PTR result = 0;
        SendMessageTimeoutA(menuWindow, RegisterWindowMessageA(kMenuProbeMessage), 0, 0, SMTO_ABORTIFHUNG, 3000, &result);
        if (view_[0] != '+') return std::nullopt;
        return std::string(view_ + 1, strnlen(view_ + 1, kMenuProbeSize - 1));
    }

private:
    HANDLE mapping_ = nullptr;
    char* view_ = nullptr;
    HMODULE library_ = nullptr;
    HHOOK hook_ = nullptr;
};

std::vector<MenuItem> parseProbe(const std::string& text)
{
    std::vector<MenuItem> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        MenuItem item{};
        int sep = 0, enabled = 0, checked = 0, consumed = 0;
        long l = 0, t = 0, r = 0, b = 0;
        if (std::sscanf(line.c_str(), "%d\t%d\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t%n", &item.position, &sep, &enabled, &checked,
                        &l, &t, &r, &b, &consumed) < 8)
            continue;
        item.caption = line.substr(static_cast<size_t>(consumed));
        item.separator = sep != 0;
        item.enabled = enabled != 0;
        item.checked = checked != 0;
        item.rect = RECT{l, t, r, b};
        out.push_back(item);
    }
    return out;
}

std::vector<MenuItem> menuItems(HWND menuWindow)
{
    std::vector<MenuItem> out;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
    int count = menu ? GetMenuItemCount(menu) : -1;
    if (count < 0) {
        // Not readable from here (Wine keeps menus inside their process): ask the owner.
        MenuProbe probe;
        auto text = probe.read(menuWindow);
        return text ? parseProbe(*text) : out;
    }
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info{};
        char text[256] = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text - 1;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        MenuItem item{};
        item.position = i;
        item.caption = text;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.enabled = (info.fState & (MFS_DISABLED | MFS_GRAYED)) == 0;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &item.rect);
        out.push_back(item);
    }
    return out;
}

void printMenu(HWND menuWindow)
{
    for (const auto& item : menuItems(menuWindow)) {
        JsonLine()
            .add("position", item.position)
            .add("caption", item.caption)
            .add("separator", item.separator)
            .add("enabled", item.enabled)
            .add("checked", item.checked)
            .add("rect", item.rect)
            .print();
    }
}

Outcome pickMenuItem(HWND menuWindow, const std::string& caption, const std::string& command)
{
    auto items = menuItems(menuWindow);
    if (items.empty()) return fail(command, "menu items cannot be read");
    for (const auto& item : items) {
        if (item.separator || plainCaption(item.caption) != plainCaption(caption)) continue;
        if (!item.enabled) return fail(command, "menu item is disabled: " + item.caption);
        POINT p = centre(item.rect);
        mouseClick(p.x, p.y, MouseButton::left, 1);
        bool closed = pollUntil(3000, [&] { return !IsWindowVisible(menuWindow) || !IsWindow(menuWindow); });
        if (!closed) return fail(command, "menu stayed open after the click");
        JsonLine().add("ok", true).add("command", command).add("picked", item.caption).add("rect", item.rect).print();
        return Outcome::ok;
    }
    return fail(command, "no menu item with caption " + caption);
}

// ---------------------------------------------------------------- commands

Outcome cmdWindows(const Args& a)
{
    WindowFilter f = WindowFilter::from(a);
    for (HWND w : findTopLevel(f)) describe(w).print();
    return Outcome::ok;
}

Outcome cmdWait(const Args& a)
{
    long timeout = a.number("timeout", 10000);
    WindowFilter f = WindowFilter::from(a);
    if (a.has("gone")) {
        bool gone = pollUntil(timeout, [&] { return findTopLevel(f).empty(); });
        if (!gone) return fail("wait", "window still there");
        JsonLine().add("ok", true).add("command", "wait").add("gone", true).print();
        return Outcome::ok;
    }
    auto w = resolveWindow(a, timeout);
    if (!w) return fail("wait", "timed out");
    describe(*w).add("ok", true).print();
    return Outcome::ok;
}

Outcome cmdChildren(const Args& a)
{
    auto w = resolveWindow(a, a.number("timeout", 0));
    if (!w) return fail("children", "window not found");
    for (HWND c : childWindows(*w)) {
        JsonLine line = describe(c).add("parent", hwndText(GetParent(c))).add("id", static_cast<long long>(GetDlgCtrlID(c)));
        // A progress bar's position takes no pointer, so any process may ask for it.
        if (_stricmp(className(c).c_str(), PROGRESS_CLASSA) == 0) {
            DWORD_PTR pos = 0;
            SendMessageTimeoutA(c, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &pos);
            line.add("pos", static_cast<long long>(pos));
        }
        line.print();
    }
    return Outcome::ok;
}

std::optional<HWND> findChildByCaption(HWND parent, const std::string& caption, const std::optional<std::string>& cls)
{
    for (HWND c : childWindows(parent)) {
        if (cls && className(c) != *cls) continue;
        if (plainCaption(windowText(c)) == plainCaption(caption)) return c;
    }
    return std::nullopt;
}

Outcome cmdClick(const Args& a)
{
    auto caption = a.get("caption");
    if (!caption) return usage("click needs --caption");
    long timeout = a.number("timeout", 5000);
    std::optional<HWND> button;
    std::optional<HWND> window = pollUntil(timeout, [&]() -> std::optional<HWND> {
        WindowFilter f = WindowFilter::from(a);
        for (HWND w : findTopLevel(f)) {
            if ((button = findChildByCaption(w, *caption, a.get("control-class")))) return w;
        }
        return std::nullopt;
    });
    if (!window || !button) return fail("click", "no control with caption " + *caption);
    if (!IsWindowVisible(*button) || !IsWindowEnabled(*button)) return fail("click", "control is hidden or disabled");
    std::string method = a.get("method").value_or("mouse");
    if (method == "mouse") {
        SetForegroundWindow(*window);
        RECT r{};
        GetWindowRect(*button, &r);
        POINT p = centre(r);
        mouseClick(p.x, p.y, MouseButton::left, 1);
    } else if (method == "message") {
        SendMessageTimeoutA(*button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    } else {
        return usage("--method is mouse or message");
    }
    describe(*button).add("ok", true).add("command", "click").print();
    return Outcome::ok;
}

Outcome cmdKeys(const Args& a)
{
    if (a.positional().empty()) return usage("keys needs at least one chord, e.g. alt+tab or text:abc");
    for (const auto& k : a.positional()) {
        bool sent = k.rfind("text:", 0) == 0 ? sendText(k.substr(5))
                  : k.rfind("down:", 0) == 0 ? sendOneKey(k.substr(5), false)
                  : k.rfind("up:", 0) == 0   ? sendOneKey(k.substr(3), true)
                                             : sendChord(k);
        if (!sent) return usage("unknown key in " + k);
        // Give the receiving thread a moment, as a person would between two strokes.
        std::this_thread::sleep_for(std::chrono::milliseconds(a.number("gap", 30)));
    }
    JsonLine().add("ok", true).add("command", "keys").add("count", static_cast<int>(a.positional().size())).print();
    return Outcome::ok;
}

Outcome cmdMouse(const Args& a)
{
    const auto& p = a.positional();
    if (p.size() < 3) return usage("mouse move|click X Y [--button left|right|middle] [--double]");
    int x = std::atoi(p[1].c_str()), y = std::atoi(p[2].c_str());
    if (p[0] == "move") {
        mouseMove(x, y);
    } else if (p[0] == "click") {
        auto b = buttonByName(a.get("button").value_or("left"));
        if (!b) return usage("unknown button");
        mouseClick(x, y, *b, a.has("double") ? 2 : 1);
    } else {
        return usage("mouse move|click");
    }
    POINT now{};
    GetCursorPos(&now);
    JsonLine().add("ok", true).add("command", "mouse").add("x", static_cast<int>(now.x)).add("y", static_cast<int>(now.y)).print();
    return Outcome::ok;
}

Outcome cmdForeground(const Args&)
{
    HWND w = GetForegroundWindow();
    if (!w) return fail("foreground", "no foreground window");
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    DWORD thread = GetWindowThreadProcessId(w, nullptr);
    GetGUIThreadInfo(thread, &gui);
    POINT cursor{};
    GetCursorPos(&cursor);
    describe(w)
        .add("ok", true)
        .add("focus", hwndText(gui.hwndFocus))
        .add("focus_class", gui.hwndFocus ? className(gui.hwndFocus) : std::string())
        .add("cursor_x", static_cast<int>(cursor.x))
        .add("cursor_y", static_cast<int>(cursor.y))
        .print();
    return Outcome::ok;
}

Outcome cmdScreen(const Args&)
{
    JsonLine()
        .add("ok", true)
        .add("width", GetSystemMetrics(SM_CXSCREEN))
        .add("height", GetSystemMetrics(SM_CYSCREEN))
        .print();
    return Outcome::ok;
}

Outcome cmdTray(const Args& a)
{
    const auto& p = a.positional();
    std::string action = p.empty() ? "list" : p[0];
    long timeout = a.number("timeout", 0);
    if (action == "list") {
        describeTray();
        return Outcome::ok;
    }
    if (action == "wait") {
        // Waits until the number of icons reaches --count (default: at least one), or, with --none, zero.
        long want = a.number("count", 1);
        bool none = a.has("none");
        bool reached = pollUntil(timeout, [&] {
            auto n = static_cast<long>(trayIcons().size());
            return none ? n == 0 : n >= want;
        });
        JsonLine().add("ok", reached).add("command", "tray wait").add("icons", static_cast<int>(trayIcons().size())).print();
        return reached ? Outcome::ok : Outcome::failed;
    }
    auto icon = pollUntil(timeout, [&] { return trayIconAt(a); });
    if (!icon) return fail("tray " + action, "no such tray icon");
    RECT r{};
    GetWindowRect(icon->window, &r);
    POINT c = centre(r);
    if (action == "look") return lookAtTrayIcon(icon->window, a);
    if (icon->host) SetForegroundWindow(icon->host);
    if (action == "click") {
        auto b = buttonByName(a.get("button").value_or("left"));
        if (!b) return usage("unknown button");
        mouseClick(c.x, c.y, *b, a.has("double") ? 2 : 1);
        describe(icon->window).add("ok", true).add("command", "tray click").print();
        return Outcome::ok;
    }
    if (action == "menu") {
        // Right-click the icon as a person would, then read (or pick from) the menu that opens.
        mouseClick(c.x, c.y, MouseButton::right, 1);
        HWND menuWindow = pollUntil(a.number("menu-timeout", 5000), [] { return openPopupMenuWindow(); });
        if (!menuWindow) return fail("tray menu", "no menu opened");
        if (auto item = a.get("pick")) return pickMenuItem(menuWindow, *item, "tray menu");
        printMenu(menuWindow);
        if (a.has("close")) {
            std::vector<INPUT> esc{keyInput(VK_ESCAPE, false), keyInput(VK_ESCAPE, true)};
            sendInputs(esc);
        }
        return Outcome::ok;
    }
    return usage("tray list|wait|click|menu|look");
}

Outcome cmdMenu(const Args& a)
{
    const auto& p = a.positional();
    std::string action = p.empty() ? "list" : p[0];
    HWND menuWindow = pollUntil(a.number("timeout", 2000), [] { return openPopupMenuWindow(); });
    if (!menuWindow) return fail("menu", "no menu is open");
    if (action == "list") {
        printMenu(menuWindow);
        return Outcome::ok;
    }
    if (action == "pick") {
        if (p.size() < 2) return usage("menu pick CAPTION");
        return pickMenuItem(menuWindow, p[1], "menu pick");
    }
    if (action == "close") {
        std::vector<INPUT> esc{keyInput(VK_ESCAPE, false), keyInput(VK_ESCAPE, true)};
        sendInputs(esc);
        JsonLine().add("ok", true).add("command", "menu close").print();
        return Outcome::ok;
    }
    return usage("menu list|pick|close");
}

// Posts a message to a window: the way to reach what no person could reach with the mouse,
// e.g. a tray callback when no tray is shown.
Outcome cmdPost(const Args& a)
{
    auto w = resolveWindow(a, a.number("timeout", 0));
    if (!w) return fail("post", "window not found");
    UINT msg = static_cast<UINT>(a.number("msg", 0));
    if (!msg) return usage("post needs --msg");
    BOOL posted = PostMessageA(*w, msg, static_cast<WPARAM>(a.number("wparam", 0)), static_cast<LPARAM>(a.number("lparam", 0)));
    if (!posted) return fail("post", "PostMessage failed");
    JsonLine().add("ok", true).add("command", "post").add("hwnd", hwndText(*w)).print();
    return Outcome::ok;
}

// What Windows does when Group Policy has applied new values (--text Policy): a
// WM_SETTINGCHANGE with that text sent to every top-level window.
Outcome cmdSettingChange(const Args& a)
{
    const std::string text = a.get("text").value_or("Policy");
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                                             reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &answer);
    if (!sent) return fail("setting-change", "SendMessageTimeout failed");
    JsonLine().add("ok", true).add("command", "setting-change").add("text", text).print();
    return Outcome::ok;
}

// What another program can do to any window: show it in another state, or put it on top.
Outcome cmdShow(const Args& a)
{
    auto w = resolveWindow(a, a.number("timeout", 0));
    if (!w) return fail("show", "window not found");
    static const std::map<std::string, int> states = {
        {"minimize", SW_MINIMIZE}, {"hide", SW_HIDE}, {"restore", SW_RESTORE}, {"show", SW_SHOW},
        {"forceminimize", SW_FORCEMINIMIZE}, {"minnoactive", SW_SHOWMINNOACTIVE}};
    auto state = states.find(a.get("state").value_or(""));
    if (state != states.end()) {
        ShowWindowAsync(*w, state->second);
    } else if (a.get("state").value_or("") == "topmost") {
        SetWindowPos(*w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(*w);
    } else {
        return usage("show --state minimize|minnoactive|forceminimize|hide|restore|show|topmost [filters]");
    }
    JsonLine().add("ok", true).add("command", "show").add("hwnd", hwndText(*w)).print();
    return Outcome::ok;
}

// ---------------------------------------------------------------- list views

// A block of memory inside the list view's process: its messages take pointers
// that must be valid there.
class RemoteBlock {
public:
    RemoteBlock(HWND w, SIZE_T size) : size_(size)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) base_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBlock()
    {
        if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    bool ok() const { return base_ != nullptr; }
    char* at(SIZE_T offset) const { return static_cast<char*>(base_) + offset; }
    bool write(SIZE_T offset, const void* data, SIZE_T size) const
    {
        return WriteProcessMemory(process_, at(offset), data, size, nullptr) != FALSE;
    }
    bool read(SIZE_T offset, void* data, SIZE_T size) const
    {
        return ReadProcessMemory(process_, at(offset), data, size, nullptr) != FALSE;
    }

private:
    HANDLE process_ = nullptr;
    void* base_ = nullptr;
    SIZE_T size_;
};

LRESULT sendTo(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG, 2000, &result);
    return static_cast<LRESULT>(result);
}

constexpr SIZE_T kTextOffset = 512;
constexpr int kTextSize = 1024;

std::string listViewText(HWND list, const RemoteBlock& block, int row, int column)
{
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = block.at(kTextOffset);
    item.cchTextMax = kTextSize;
    char text[kTextSize] = {};
    if (!block.write(kTextOffset, text, sizeof text) || !block.write(0, &item, sizeof item)) return {};
    sendTo(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.at(0)));
    block.read(kTextOffset, text, sizeof text - 1);
    return text;
}

std::string listViewColumnCaption(HWND list, const RemoteBlock& block, int column)
{
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = block.at(kTextOffset);
    col.cchTextMax = kTextSize;
    char text[kTextSize] = {};
    if (!block.write(kTextOffset, text, sizeof text) || !block.write(0, &col, sizeof col)) return {};
    if (!sendTo(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(block.at(0)))) return {};
    block.read(kTextOffset, text, sizeof text - 1);
    return text;
}

// `listview [filters] [--id N] [--index K]`: the K-th list view (by --id, or in child order) of the first
// matching window: one line for the list (columns, widths, style), then one per row with its column texts,
// selection, focus and screen rectangle.
Outcome cmdListView(const Args& a)
{
    auto w = resolveWindow(a, a.number("timeout", 0));
    if (!w) return fail("listview", "window not found");
    std::vector<HWND> lists;
    for (HWND c : childWindows(*w)) {
        if (_stricmp(className(c).c_str(), WC_LISTVIEWA) != 0) continue;
        if (a.has("id") && GetDlgCtrlID(c) != a.number("id", 0)) continue;
        lists.push_back(c);
    }
    const long index = a.number("index", 0);
    if (index < 0 || index >= static_cast<long>(lists.size())) return fail("listview", "no such list view");
    HWND list = lists[static_cast<size_t>(index)];
    RemoteBlock block(list, kTextOffset + kTextSize);
    if (!block.ok()) return fail("listview", "cannot reach the list's process");

    HWND header = reinterpret_cast<HWND>(sendTo(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(sendTo(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    std::string captions, widths;
    for (int c = 0; c < columns; ++c) {
        captions += (c ? "|" : "") + listViewColumnCaption(list, block, c);
        widths += (c ? "," : "") + std::to_string(sendTo(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    }
    const LRESULT exStyle = sendTo(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    const int rows = static_cast<int>(sendTo(list, LVM_GETITEMCOUNT, 0, 0));
    RECT r{};
    GetWindowRect(list, &r);
    describe(list)
        .add("ok", true)
        .add("id", static_cast<long long>(GetDlgCtrlID(list)))
        .add("columns", captions)
        .add("widths", widths)
        .add("full_row", (exStyle & LVS_EX_FULLROWSELECT) != 0)
        .add("rows", rows)
        .print();
    for (int row = 0; row < rows; ++row) {
        JsonLine line;
        line.add("row", row);
        for (int c = 0; c < std::max(columns, 1); ++c) line.add("col" + std::to_string(c), listViewText(list, block, row, c));
        const UINT state = static_cast<UINT>(sendTo(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED | LVIS_FOCUSED));
        RECT item{};
        item.left = LVIR_BOUNDS;
        if (block.write(0, &item, sizeof item) &&
            sendTo(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.at(0)))) {
            block.read(0, &item, sizeof item);
            MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&item), 2);
        } else {
            item = RECT{};
        }
        line.add("selected", (state & LVIS_SELECTED) != 0).add("focused", (state & LVIS_FOCUSED) != 0).add("rect", item).print();
    }
    return Outcome::ok;
}

Outcome cmdHelp(const Args&)
{
    return usage("commands: windows wait children click keys mouse foreground screen tray menu post show listview setting-change");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return static_cast<int>(cmdHelp(Args(argc, argv, 1)));
    std::string command = argv[1];
    Args args(argc, argv, 2);
    static const std::map<std::string, Outcome (*)(const Args&)> commands = {
        {"windows", cmdWindows}, {"wait", cmdWait}, {"children", cmdChildren}, {"click", cmdClick},
        {"keys", cmdKeys}, {"mouse", cmdMouse}, {"foreground", cmdForeground}, {"screen", cmdScreen},
        {"tray", cmdTray}, {"menu", cmdMenu}, {"post", cmdPost}, {"show", cmdShow},
        {"listview", cmdListView}, {"setting-change", cmdSettingChange},
    };
    auto it = commands.find(command);
    if (it == commands.end()) return static_cast<int>(cmdHelp(args));
    return static_cast<int>(it->second(args));
}
