// frmSettings: the program's settings window. Five pages, OK / Cancel / Apply;
// created hidden at start-up by the first SetBluetoothStack, shown modally from
// the tray, hidden (state kept) by OK and Cancel, destroyed by its close box.
// The rules (working copy, activation, apply) are SettingsDialogModel's; this
// class is the window they are shown in.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "engine/program_state.h"
#include "settings/settings_dialog.h"
#include "ui/win32/html_help.h"
#include "ui/win32/persistent_dialog.h"

namespace fernshade::win32 {

inline constexpr char kDiscoverableMessage[] = "Please put the phone in discoverable mode...";
inline constexpr char kMakerNotice[] = "Made by the Fernshade project. Help and support are in the help file.";
// The maker's two pages. Until the project has pages of its own they are
// topics of the help file ("::/topic"); a full address opens in the browser.
inline constexpr char kProductPageAddress[] = "::/index.htm";
inline constexpr char kForumAddress[] = "::/support.htm";
inline constexpr char kOptimizeHelpTopic[] = "::/settings_withphone.htm";

// How the Browse buttons ask for a file; nothing when the user cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::string> chooseFile(HWND owner, const std::string& filter) = 0;
};

// The standard open-file dialog.
class OpenFileChooser final : public FileChooser {
public:
    std::optional<std::string> chooseFile(HWND owner, const std::string& filter) override;
};

class FrmSettings final : public PersistentDialog, private SettingsView {
public:
    // `help` and `files` default to HTML Help and the open-file dialog.
    FrmSettings(ProgramState& state, HWND owner, HelpFileOpener* help = nullptr, FileChooser* files = nullptr);

    // Sets the Bluetooth solution's caption; the first call creates the window, hidden.
    void SetBluetoothStack(const std::string& stack);
    // Shows the window modally; returns when it is hidden or destroyed.
    void show() {
        // Only the return from the phone search keeps the edits; an opening
        // from the tray always shows the settings in use.
        model_.skipActivate = 0;
        showModal(owner_);
    }

    SettingsDialogModel& model() { return model_; }

private:
    // Window events.
    void onCreate() override;
    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    void onCommand(int id, int notification) override;
    void onSliderMoved(int id) override;

    // Buttons that act at once.
    void cmdOK();
    void cmdCancel();
    void cmdApply();
    void cmdSearch();
    // Opens the phone search dialog (frmInquiry) modally; it stores the chosen
    // phones itself.
    void showPhoneSearch();
    void browse(SettingsControl button, const char* filter);
    void cmdSetPassword();
    void clearPasswordBoxes();
    void openMakerPage(const std::string& address);
    bool apply();

    // SettingsView
    void setSliderPosition(SettingsControl slider, std::int32_t position) override;
    void selectListEntry(SettingsControl list, int index) override;
    void setText(SettingsControl control, const std::string& text) override;
    std::string text(SettingsControl control) override;
    void setCheckValue(SettingsControl checkBox, std::int32_t value) override;
    void selectOption(SettingsControl option) override;
    void setEnabled(SettingsControl control, bool enabled) override;

    ProgramState& state_;
    HWND owner_;
    HtmlHelpOpener htmlHelp_;
    OpenFileChooser openFile_;
    HelpFileOpener& help_;
    FileChooser& files_;
    SettingsDialogModel model_;
};

}  // namespace fernshade::win32
