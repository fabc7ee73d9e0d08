// The shipped program: the Windows Bluetooth API and the real Windows session.
#include <windows.h>

#include "bluetooth/win32/windows_radio_backend.h"
#include "engine/win32/program_parts.h"
#include "engine/win32/windows_session.h"
#include "ui/win32/win32_support.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    fernshade::win32::loadLibrariesFromSystemFolderOnly();
    fernshade::win32::ProgramParts parts;
    parts.radio = std::make_unique<fernshade::win32::WindowsRadioBackend>();
    parts.session = std::make_unique<fernshade::win32::WindowsSession>();
    return fernshade::win32::runProgram(std::move(parts));
}
