// Opening the program's help file with HTML Help (hhctrl.ocx).
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/file_system.h"

namespace fernshade::win32 {

// Opens a help file; nothing is reported when it cannot.
class HelpFileOpener {
public:
    virtual ~HelpFileOpener() = default;
    // `path` is the file, optionally followed by "::/topic.htm".
    virtual void openHelp(HWND owner, const fs::path& path) = 0;
};

// HTML Help from hhctrl.ocx of the system folder, loaded on first use, and
// given the wide path. A missing file or a missing hhctrl.ocx opens nothing
// and says nothing.
class HtmlHelpOpener final : public HelpFileOpener {
public:
    void openHelp(HWND owner, const fs::path& path) override;
};

// The help file beside the program, programFolder\doc\Help_Fernshade.chm,
// followed by `topic` ("::/topic.htm") when one is given.
fs::path helpFilePath(const fs::path& programFolder, std::string_view topic = {});

}  // namespace fernshade::win32
