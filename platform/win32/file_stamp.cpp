// The stamp from NtQueryFullAttributesFile: the one look at a file by name that
// gives its change time, and under Wine the only one that costs no round trip
// to the Wine server (opening the file costs three).
#include "platform/file_stamp.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace fernshade {

namespace {

// Our own declarations of the few native calls and records used here.
struct NativeString {
    USHORT length;
    USHORT maximumLength;
    PWSTR buffer;
};

struct NativeObjectAttributes {
    ULONG length;
    HANDLE rootDirectory;
    NativeString* objectName;
    ULONG attributes;
    PVOID securityDescriptor;
    PVOID securityQualityOfService;
};

struct NativeNetworkOpenInformation {
    LARGE_INTEGER creationTime;
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG fileAttributes;
};

constexpr ULONG kObjectCaseInsensitive = 0x40;
// Longer than any file system's tick (FAT's two seconds included), in 100 ns.
constexpr std::int64_t kSettleTicks = 30'000'000;

using QueryFullAttributesFile = LONG(WINAPI*)(NativeObjectAttributes*, NativeNetworkOpenInformation*);
using DosPathToNtPath = BOOLEAN(WINAPI*)(PCWSTR, NativeString*, PWSTR*, PVOID);
using FreeNativeString = VOID(WINAPI*)(NativeString*);

struct NativeCalls {
    QueryFullAttributesFile query = nullptr;
    DosPathToNtPath toNtPath = nullptr;
    FreeNativeString freeString = nullptr;

    NativeCalls() {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (!ntdll) return;
        query = reinterpret_cast<QueryFullAttributesFile>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryFullAttributesFile")));
        toNtPath = reinterpret_cast<DosPathToNtPath>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlDosPathNameToNtPathName_U")));
        freeString = reinterpret_cast<FreeNativeString>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlFreeUnicodeString")));
    }
    bool usable() const { return query && toNtPath && freeString; }
};

std::int64_t ticks(const LARGE_INTEGER& t) { return static_cast<std::int64_t>(t.QuadPart); }

}  // namespace

std::optional<FileStamp> stampFile(const fs::path& path) {
    static const NativeCalls calls;
    if (!calls.usable() || path.empty()) return std::nullopt;

    NativeString ntPath{};
    if (!calls.toNtPath(path.c_str(), &ntPath, nullptr, nullptr)) return std::nullopt;
    NativeObjectAttributes attributes{sizeof(NativeObjectAttributes), nullptr, &ntPath, kObjectCaseInsensitive,
                                      nullptr, nullptr};
    NativeNetworkOpenInformation info{};
    const LONG status = calls.query(&attributes, &info);
    calls.freeString(&ntPath);
    if (status < 0 || (info.fileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;

    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.endOfFile.QuadPart);
    stamp.lastWrite = ticks(info.lastWriteTime);
    stamp.changed = ticks(info.changeTime);
    stamp.identity = static_cast<std::uint64_t>(info.creationTime.QuadPart);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t nowTicks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    stamp.recent = nowTicks - std::max(stamp.lastWrite, stamp.changed) < kSettleTicks;
    return stamp;
}

}  // namespace fernshade
