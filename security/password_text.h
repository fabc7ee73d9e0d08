// Typed passwords: how long one may be, and wiping a copy once it is checked.
#pragma once

#include <cstddef>
#include <string>

namespace fernshade {

// The most characters a password box takes.
inline constexpr std::size_t kMaxPasswordLength = 255;

// Overwrites the text in place, in a way the compiler may not drop, then
// empties it; the copy no longer holds the password.
inline void wipePassword(std::string& text) noexcept {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = '\0';
    text.clear();
}

}  // namespace fernshade
