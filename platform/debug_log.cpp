#include "platform/debug_log.h"

#include <atomic>
#include <exception>

namespace fernshade {

namespace {

// Set once at start, read from any thread.
std::atomic<DebugLogSink> sink{nullptr};

// The text is made while the exception is still caught: a rethrown copy's
// what() would not outlive its handler.
std::string describeCurrentFailure(const char* where) {
    try {
        if (std::exception_ptr failure = std::current_exception()) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return std::string(where) + ": " + error.what();
    } catch (...) {
    }
    return std::string(where) + ": unknown error";
}

}  // namespace

void setDebugLogSink(DebugLogSink newSink) noexcept { sink = newSink; }

void logCurrentFailure(const char* where) noexcept {
    const DebugLogSink target = sink;
    if (!target) return;
    try {
        target(describeCurrentFailure(where));
    } catch (...) {
        // No memory left for the text: there is nothing to tell it with.
    }
}

}  // namespace fernshade
