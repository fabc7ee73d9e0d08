// A fresh folder name under the system's temporary folder, for tests that
// work on real files.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace fernshade {

inline std::filesystem::path uniqueTempFolder(const char* what) {
    std::random_device rd;
    return std::filesystem::temp_directory_path() /
           ("fernshade-" + std::string(what) + "-" + std::to_string(rd()) + std::to_string(rd()));
}

}  // namespace fernshade
