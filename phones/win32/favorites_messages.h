// What reading the favourites file at start-up tells the user: its message
// box, and the open padlock in the tray when no phone is chosen.
#pragma once

#include <string>

#include "engine/engine_ports.h"
#include "phones/favorites_store.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

class FavoritesMessages final : public FavoritesReadPort {
public:
    explicit FavoritesMessages(TrayPort& tray) : tray_(tray) {}
    void showMessage(const std::string& text) override { win32::showMessage(nullptr, text, MB_OK); }
    void changeIcon(bool iconOn) override { tray_.changeIcon(iconOn); }

private:
    TrayPort& tray_;
};

}  // namespace fernshade::win32
