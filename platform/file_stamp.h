// What tells one state of a file from another without reading it, so that a
// file read often can be read again only when it has changed.
#pragma once

#include <cstdint>
#include "platform/file_system.h"
#include <optional>

namespace fernshade {

struct FileStamp {
    std::uint64_t size = 0;
    // Last write and last change of the file's record (a rename over the file
    // moves it), at the file system's full resolution, in the platform's units.
    std::int64_t lastWrite = 0;
    std::int64_t changed = 0;
    // What identifies the file itself: device and inode, or the creation time
    // where there are no inodes to be had without opening the file.
    std::uint64_t device = 0;
    std::uint64_t identity = 0;
    // The file's times lie so close to now that a later change could still
    // carry the very same times (file systems count time in ticks of a few
    // milliseconds up to two seconds): such a stamp proves nothing.
    bool recent = false;

    // Compares what the file is, not when it was looked at.
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.size == b.size && a.lastWrite == b.lastWrite && a.changed == b.changed &&
               a.device == b.device && a.identity == b.identity;
    }
};

// The stamp of the regular file at `path`; nothing when there is no regular
// file there or it cannot be looked at (the caller then has to read it to know).
// Looks at the file without opening it.
std::optional<FileStamp> stampFile(const fs::path& path);

// Whether the file may have changed since `before` was taken, `now` being its
// stamp today.
inline bool mayHaveChanged(const FileStamp& before, const std::optional<FileStamp>& now) {
    return !now || before.recent || !(before == *now);
}

}  // namespace fernshade
