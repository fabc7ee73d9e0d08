// Failures that have nobody to tell, such as a Bluetooth worker thread's: they
// go to a developer's debugger (the Windows program sets OutputDebugString as
// the sink when it starts), never to the user, and never to the security log,
// whose texts are fixed. Until a sink is set they go nowhere.
#pragma once

#include <string>

namespace fernshade {

using DebugLogSink = void (*)(const std::string& text) noexcept;

void setDebugLogSink(DebugLogSink sink) noexcept;

// Called inside a catch block: tells the sink "<where>: <what the exception says>".
void logCurrentFailure(const char* where) noexcept;

}  // namespace fernshade
