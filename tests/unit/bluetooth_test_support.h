// Helpers shared by the Bluetooth layer's tests: a UI dispatcher the test
// drains by hand, and a temporary folder with files written the way the
// e2e tests write the control file (temporary file, then rename).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

#include "bluetooth/wcl.h"

namespace fernshade::testing {

class ManualDispatcher final : public wcl::UiDispatcher {
public:
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        posted_.notify_all();
    }

    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

    // Runs what is queued now, in order; returns how many ran.
    std::size_t drain() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
        }
        for (auto& task : batch) task();
        return batch.size();
    }

    // Waits until at least `count` closures are queued.
    bool waitForPending(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, limit, [&] { return tasks_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

class TempDir {
public:
    TempDir() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("fernshade-bt-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

    // Replaces the file in one step, so a reader never sees half of it.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        const auto target = file(name);
        const auto scratch = file(name + ".new");
        {
            std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
            out << text;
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

}  // namespace fernshade::testing
