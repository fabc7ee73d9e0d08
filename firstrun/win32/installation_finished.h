// frmEnd: the last window of the first run. It points the user to the tray
// icon and can open the help file.
#pragma once

#include <windows.h>

#include <string>

#include "ui/win32/html_help.h"

namespace fernshade::win32 {

inline constexpr char kInstallationFinishedText[] =
    "To select the phone and configure Bluetooth PC Fernshade!, please right click on the yellow lock icon at the "
    "bottom right and choose settings.\r\n\r\n"
    "The icon might appeare after this windows is closed.\r\n\r\n";

// Shows frmEnd modally until "Done" is pressed, its only way out. With
// "Launch Help file!" ticked at that moment, programFolder\doc\Help_Fernshade.chm
// is opened, owned by `owner`, which should outlive the help window.
void showInstallationFinished(HWND owner, const fs::path& programFolder);
void showInstallationFinished(HWND owner, const fs::path& programFolder, HelpFileOpener& help);

}  // namespace fernshade::win32
