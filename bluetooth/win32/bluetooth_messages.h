// The Bluetooth layer's messages to the user: a box with an OK button and the
// application's own short title, not the product name.
#pragma once

#include <windows.h>

#include <string>

#include "bluetooth/presence_polling.h"

namespace fernshade::win32 {

class BluetoothMessages final : public MessagePort {
public:
    void showMessage(const std::string& text) override {
        MessageBoxA(nullptr, text.c_str(), "Fernshade", MB_OK | MB_SETFOREGROUND);
    }
};

}  // namespace fernshade::win32
