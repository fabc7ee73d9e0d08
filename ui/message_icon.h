// The icon a message box shows; decided by portable rules, drawn by the window.
#pragma once

namespace fernshade {

enum class MessageIcon { None, Information, Warning };

}  // namespace fernshade
