/*
 * Turns a bar-separated filter into the NUL-separated form that GetOpenFileNameA reads, and shows
 * that dialog with it, returning the chosen path.
 */
#include "ui/win32/open_file_dialog.h"

#include <commdlg.h>

#include <vector>

namespace fernshade::win32 {

std::string openFileFilter(const std::string& barSeparated) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : barSeparated) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // A trailing bar leaves an empty last part, which is dropped: "Sound *.wav|*.wav|" gives two
    // parts, while "Sound|" gives one and then gets "*.*".
    if (!part.empty()) parts.push_back(part);
    // A description without a pattern lists every file.
    if (parts.size() % 2 != 0) parts.push_back("*.*");
    std::string filter;
    for (const std::string& p : parts) {
        filter += p;
        filter += '\0';
    }
    filter += '\0';
    return filter;
}

std::optional<std::string> browseForFile(HWND owner, const std::string& filter, DWORD flags) {
    const std::string dialogFilter = openFileFilter(filter);
    // The path is read back up to its first NUL; a name longer than this buffer makes the dialog
    // fail and return nothing.
    std::vector<char> file(32768, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = dialogFilter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = flags | OFN_EXPLORER;
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;
    return std::string(file.data());
}

}  // namespace fernshade::win32
