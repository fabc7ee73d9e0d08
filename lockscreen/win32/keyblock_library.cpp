#include "lockscreen/win32/keyblock_library.h"

namespace fernshade::win32 {

namespace {
constexpr LONG kTrue = -1;  // the library takes a 16-bit truth value
constexpr LONG kFalse = 0;
}  // namespace

KeyblockLibrary::~KeyblockLibrary() { release(); }

KeyblockLibrary::LoadResult KeyblockLibrary::load(const std::string& path) {
    library_.reset(LoadLibraryA(path.c_str()));
    if (!library_) return LoadResult::NoLibrary;
    keyProc_ = entry<HOOKPROC>("KeyProc");
    mouseProc_ = entry<HOOKPROC>("MouseProc");
    if (!keyProc_ || !mouseProc_) return LoadResult::NoEntryPoint;
    setValuesKey_ = entry<SetValuesFn>("SetValuesKey");
    setValuesMouse_ = entry<SetValuesFn>("SetValuesMouse");
    blockKey_ = entry<FlagFn>("BlockKey");
    listenOnMouseNow_ = entry<FlagFn>("listenOnMouseNow");
    getActivity_ = entry<ActivityFn>("getActivity");
    getLastCursor_ = entry<CursorFn>("GetLastCursor");
    return LoadResult::Loaded;
}

void KeyblockLibrary::installHooks(HWND notifyWindow) {
    HINSTANCE module = library_.get();
    keyboardHook_.reset(SetWindowsHookExA(WH_KEYBOARD_LL, keyProc_, module, 0));
    mouseHook_.reset(SetWindowsHookExA(WH_MOUSE, mouseProc_, module, 0));
    if (setValuesKey_) setValuesKey_(notifyWindow, keyboardHook_.get());
    if (setValuesMouse_) setValuesMouse_(notifyWindow, mouseHook_.get());
}

void KeyblockLibrary::release() {
    keyboardHook_.reset();
    mouseHook_.reset();
    library_.reset();
    keyProc_ = mouseProc_ = nullptr;
    setValuesKey_ = setValuesMouse_ = nullptr;
    blockKey_ = listenOnMouseNow_ = nullptr;
    getActivity_ = nullptr;
    getLastCursor_ = nullptr;
}

void KeyblockLibrary::listenOnMouseNow(bool on) {
    if (listenOnMouseNow_) listenOnMouseNow_(on ? kTrue : kFalse);
}

bool KeyblockLibrary::getActivity() {
    short seen = 0;
    if (getActivity_) getActivity_(&seen);
    return seen != 0;
}

void KeyblockLibrary::blockKey(bool on) {
    if (blockKey_) blockKey_(on ? kTrue : kFalse);
}

HCURSOR KeyblockLibrary::getLastCursor() { return getLastCursor_ ? getLastCursor_() : nullptr; }

}  // namespace fernshade::win32
