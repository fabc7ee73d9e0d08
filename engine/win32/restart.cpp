/*
 * Enables the shutdown privilege and asks the session to end Windows. Every failure becomes a
 * ShutdownFailure carrying a code, a source name built from the program's file name, and the
 * system's error text. shutdownSystem is the entry point: it checks the platform, enables the
 * privilege on NT, then calls exitWindowsEx with the force flag added.
 */
#include "engine/win32/restart.h"

#include <windows.h>

#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {


constexpr DWORD kEwxForce = 4;
constexpr DWORD kVersionRecordSize = 148;  // OSVERSIONINFOA
constexpr DWORD kErrorTextCapacity = 255;

// The platform is asked once; both flags are set together.
bool platformDetermined = false;
// Stays false, and the platform is asked again on the next call, until GetVersionExA succeeds
// once.
bool platformIsNT = false;

std::string lastErrorText() { return systemErrorText(GetLastError()); }

}  // namespace

ShutdownFailure::ShutdownFailure(ShutdownErrorCode code, std::string description)
    : std::runtime_error(description), code_(code), source_(shutdownErrorSource()), description_(std::move(description)) {}

// Strips the folder and the extension from the program's path, so a path ending in \prog.exe gives
// "prog.mShutDown"; a path cut off at MAX_PATH is dropped, which leaves ".mShutDown".
std::string shutdownErrorSource() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length < MAX_PATH ? length : 0);
    const auto slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".mShutDown";
}

std::string systemErrorText(std::uint32_t code) {
    char buffer[kErrorTextCapacity] = {};
    // The text is bounded by the 255-character buffer; a code Windows gives no text for returns an
    // empty string.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, kErrorTextCapacity, nullptr);
    if (length == 0) return {};
    return std::string(buffer, length < kErrorTextCapacity ? length : kErrorTextCapacity);
}

bool isWindowsNT() {
    if (!platformDetermined) {
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = kVersionRecordSize;
        if (GetVersionExA(&version)) {
            platformIsNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
            platformDetermined = true;
        }
    }
    return platformIsNT;
}

// Returns true or throws; once the token is opened, OwnedHandle closes it on every path.
bool enableShutdownPrivilege() {
    LUID shutdownPrivilege{};
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &shutdownPrivilege)) {
        throw ShutdownFailure(ShutdownErrorCode::PrivilegeValueNotFound,
                              "Can't enable shutdown: Can't find the SE_SHUTDOWN_NAME privilege value. [" +
                                  lastErrorText() + "]");
    }
    HANDLE process = GetCurrentProcess();
    if (!process) {
        throw ShutdownFailure(ShutdownErrorCode::NoCurrentProcess,
                              "Can't enable shutdown: Can't determine the current process. [" + lastErrorText() + "]");
    }
    const std::string notPrivileged = "Can't enable shutdown: You do not have the privileges to shutdown this system. [";
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) {
        throw ShutdownFailure(ShutdownErrorCode::NotPrivileged, notPrivileged + lastErrorText() + "]");
    }
    const OwnedHandle token(rawToken);
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Luid = shutdownPrivilege;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    TOKEN_PRIVILEGES previous{};
    DWORD previousSize = 0;
    // A partial assignment counts as success, as Windows reports it.
    if (!AdjustTokenPrivileges(token.get(), FALSE, &wanted, sizeof(previous), &previous, &previousSize)) {
        throw ShutdownFailure(ShutdownErrorCode::NotPrivileged, notPrivileged + lastErrorText() + "]");
    }
    return true;
}

bool shutdownSystem(SessionPort& session, std::uint32_t flags) {
    // On platforms other than NT, the privilege step is skipped.
    if (isWindowsNT() && !enableShutdownPrivilege()) return false;
    // The force flag is always added to the caller's flags, and a refused request throws with the
    // last error text instead of returning false.
    if (session.exitWindowsEx(flags | kEwxForce)) return true;
    throw ShutdownFailure(ShutdownErrorCode::ShutdownFailed, "ShutdownSystem failed: " + lastErrorText());
}


}  // namespace fernshade::win32
