// Helpers shared by the Bluetooth layer's tests: a UI dispatcher the test
// drains by hand, how many threads run, and what the worker threads tell the
// debug log; their temporary folder
// (tests/unit/temp_folder.h) writes files the way the e2e tests write the
// control file (temporary file, then rename).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>
#include <random>
#include <string>
#include <system_error>

#include "bluetooth/wcl.h"
#include "platform/debug_log.h"
#include "tests/unit/temp_folder.h"

namespace fernshade::testing {

class ManualDispatcher final : public wcl::UiDispatcher {
public:
    void post(std::function<void()> task) override { queue(std::move(task), false); }
    void postQuiet(std::function<void()> task) override { queue(std::move(task), true); }

    // How each closure came, in order: true for postQuiet(). Never cleared by drain().
    std::vector<bool> quietness() const {
        std::lock_guard lock(mutex_);
        return quietness_;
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
    void queue(std::function<void()> task, bool quiet) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            quietness_.push_back(quiet);
        }
        posted_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::vector<bool> quietness_;
};

// The threads of this process now (Linux): a worker that outlives its stop shows
// here at once, with no wait to see whether it posts again.
inline std::size_t threadCount() {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        ++count;
    }
    return count;
}

// What the worker threads tell the debug log while one of these lives.
class DebugLogRecorder {
public:
    DebugLogRecorder() { setDebugLogSink(&record); }
    ~DebugLogRecorder() {
        setDebugLogSink(nullptr);
        std::lock_guard lock(mutex());
        lines().clear();
    }
    DebugLogRecorder(const DebugLogRecorder&) = delete;
    DebugLogRecorder& operator=(const DebugLogRecorder&) = delete;

    // True once `line` was told; false after 10 s.
    bool waitFor(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::unique_lock lock(mutex());
        return told().wait_until(lock, deadline, [&] {
            for (const std::string& seen : lines())
                if (seen == line) return true;
            return false;
        });
    }
    std::vector<std::string> seen() const {
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& told() {
        static std::condition_variable c;
        return c;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void record(const std::string& text) noexcept {
        {
            std::lock_guard lock(mutex());
            lines().push_back(text);
        }
        told().notify_all();
    }
};

}  // namespace fernshade::testing
