// frmAccessPassword: asks for the program's password before a guarded tray
// command. It only collects the text; the caller judges it.
#pragma once

#include <windows.h>

#include <string>

#include "engine/engine_ports.h"

namespace fernshade::win32 {

// Shows the prompt modally and returns the text typed when OK (or Enter) was
// used, or "Cancel" for the Cancel button. There is no other way out: Escape,
// Alt+F4 and the close command are refused. If the window cannot be made at
// all, the answer is "Cancel", so the guarded command is refused.
std::string showAccessPasswordPrompt(HWND owner);

// The prompt and its messages as the password rules use them, owned by the
// program's main window.
class AccessPrompt final : public AccessPromptPort {
public:
    void setOwner(HWND owner) { owner_ = owner; }

    std::string showAccessPrompt() override { return showAccessPasswordPrompt(owner_); }
    void showInformation(const std::string& text) override;
    // The wait keeps this thread's messages, and so the keyboard hook, answered.
    void waitBeforeCheck(std::uint32_t milliseconds) override;

private:
    HWND owner_ = nullptr;
};

}  // namespace fernshade::win32
