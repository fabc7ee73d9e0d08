// A fresh folder under the system's temporary folder for one test, removed
// again with everything in it, for tests that work on real files.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace fernshade {

// A path of the program's own type (platform/file_system.h) as the C++
// library's, for a test's own work on the files (the same type natively).
template <class Path>
std::filesystem::path stdPath(const Path& path) {
    return std::filesystem::path(path.native());
}

class TempFolder {
public:
    explicit TempFolder(const std::string& what = "test") {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("fernshade-" + what + "-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directories(path_));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

    // Replaces the file in one step, so a reader never sees half of it.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const auto target = file(name);
        const auto scratch = file(name + ".new");
        {
            std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::rename(scratch, target);
        return target;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

}  // namespace fernshade
