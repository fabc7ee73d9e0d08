// The standard open-file dialog.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <optional>
#include <string>

namespace fernshade::win32 {

// The read-only box starts checked, the path and the file must exist.
inline constexpr DWORD kBrowseFlags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

// Shows the dialog owned by `owner` with `filter` given as pairs of
// description and pattern separated by "|" ("Sound *.wav|*.wav|"; a
// description without its pattern shows every file). The chosen file's path,
// or nothing when the user cancelled or the dialog failed.
std::optional<std::string> browseForFile(HWND owner, const std::string& filter, DWORD flags = kBrowseFlags);

// The filter in the dialog's own form: NUL between the parts, two at the end.
std::string openFileFilter(const std::string& barSeparated);

}  // namespace fernshade::win32
