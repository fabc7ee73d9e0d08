#include "platform/file_system.h"

// The Windows path and operations live in win32/file_system.cpp.
#ifndef _WIN32

namespace fernshade {

File openFile(const fs::path& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

}  // namespace fernshade

#endif
