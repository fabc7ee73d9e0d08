// frmEnd: the last window of the first run. It points the user to the tray
// icon and can open the help file.
#pragma once

#include <windows.h>

#include <string>

namespace fernshade::win32 {

// Opens a help file; nothing is reported when it cannot.
class HelpFileOpener {
public:
    virtual ~HelpFileOpener() = default;
    virtual void openHelp(HWND owner, const std::string& path) = 0;
};

// HTML Help from hhctrl.ocx, loaded on first use. A missing file or a missing
// hhctrl.ocx opens nothing and says nothing.
class HtmlHelpOpener final : public HelpFileOpener {
public:
    void openHelp(HWND owner, const std::string& path) override;
};

inline constexpr char kInstallationFinishedText[] =
    "To select the phone and configure Bluetooth PC Fernshade!, please right click on the yellow lock icon at the "
    "bottom right and choose settings.\r\n\r\n"
    "The icon might appeare after this windows is closed.\r\n\r\n";

// Shows frmEnd modally until "Done" is pressed, its only way out. With
// "Launch Help file!" ticked at that moment, programFolder\doc\Help_Fernshade.chm
// is opened, owned by `owner`, which should outlive the help window.
void showInstallationFinished(HWND owner, const std::string& programFolder);
void showInstallationFinished(HWND owner, const std::string& programFolder, HelpFileOpener& help);

}  // namespace fernshade::win32
