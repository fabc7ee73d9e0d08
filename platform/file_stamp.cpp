/*
 * Takes a file's stamp with one stat call, without opening the file, on systems other than
 * Windows; a missing path, a folder or any other non-regular file gives nothing. The stamp counts
 * as recent when the later of its last write and status change lies less than three seconds before
 * now.
 */
#include "platform/file_stamp.h"

// The Windows stamp lives in win32/file_stamp.cpp.
#ifndef _WIN32

#include <algorithm>

#include <sys/stat.h>
#include <time.h>

namespace fernshade {

namespace {

// Longer than any file system's tick (FAT's two seconds included).
constexpr std::int64_t kSettleNs = 3'000'000'000;

// Whole nanoseconds since the epoch: 2 seconds and 5 nanoseconds give 2'000'000'005.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

std::optional<FileStamp> stampFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.lastWrite = nanoseconds(st.st_mtim);
    stamp.changed = nanoseconds(st.st_ctim);
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.identity = static_cast<std::uint64_t>(st.st_ino);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A file time ahead of the clock makes the difference negative, so that stamp is recent too.
    stamp.recent = nanoseconds(now) - std::max(stamp.lastWrite, stamp.changed) < kSettleNs;
    return stamp;
}

}  // namespace fernshade

#endif
