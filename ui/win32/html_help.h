// Opening the program's help file with HTML Help (hhctrl.ocx).
#pragma once

#include <windows.h>

#include <string>

namespace fernshade::win32 {

// Opens a help file; nothing is reported when it cannot.
class HelpFileOpener {
public:
    virtual ~HelpFileOpener() = default;
    // `path` is the file, optionally followed by "::/topic.htm".
    virtual void openHelp(HWND owner, const std::string& path) = 0;
};

// HTML Help from hhctrl.ocx, loaded on first use. A missing file or a missing
// hhctrl.ocx opens nothing and says nothing.
class HtmlHelpOpener final : public HelpFileOpener {
public:
    void openHelp(HWND owner, const std::string& path) override;
};

// The help file beside the program: programFolder\doc\Help_Fernshade.chm.
std::string helpFilePath(const std::string& programFolder);

}  // namespace fernshade::win32
