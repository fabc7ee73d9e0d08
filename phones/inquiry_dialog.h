// frmInquiry's model: the phone search dialog's lists, buttons, search states
// and its Add / Remove / Apply / OK / Cancel over the chosen phones. The window
// (phones/win32/frm_inquiry) shows what this model tells its InquiryView and
// hands it the user's clicks, the selected rows and the timer's ticks.
#pragma once

#include <array>
#include <cstdint>
#include "platform/file_system.h"
#include <optional>
#include <string>
#include <vector>

#include "bluetooth/presence_polling.h"
#include "phones/favorite.h"

namespace fernshade {

inline constexpr const char* kPrepareInquiryText = "Prepare for Inquiry...";
inline constexpr const char* kInquiryWaitText = "Inquiry, please wait...";
inline constexpr const char* kInquiryDoneText = "Inquiry Done!";
inline constexpr const char* kInquiryFailedText = "Inquiry failed!";
inline constexpr const char* kDuplicatePhoneMessage = "Phone with specified Bluetooth address already exists!";
inline constexpr const char* kFavoritesNotSavedMessage =
    "The chosen phones could not be saved in Favorites.log.\r\n\r\n"
    "They are used until the program ends; the next start may use the previous list.";
inline constexpr int kInquiryTimerMs = 500;
inline constexpr std::int32_t kProgressMin = 0;
inline constexpr std::int32_t kProgressMax = 100;

enum class InquiryButton : std::size_t { Add, Inquiry, Remove, Ok, Cancel, Apply };
inline constexpr std::size_t kInquiryButtonCount = 6;

enum class InquiryList { Found, Favorites };

// One row of either list: the address, then the Name and Class columns.
struct DeviceRow {
    std::string address;
    std::string name;
    std::string classText;
    bool operator==(const DeviceRow&) const = default;
};

// What the window shows. Every call is made on the user-interface thread.
class InquiryView {
public:
    virtual ~InquiryView() = default;
    virtual void setStatus(const std::string& text) = 0;  // Label4
    virtual void setProgress(std::int32_t value) = 0;     // pbInquiry
    virtual void clearRows(InquiryList list) = 0;
    virtual void addRow(InquiryList list, const DeviceRow& row) = 0;
    virtual void enableButton(InquiryButton button, bool enabled) = 0;
    virtual void setTimer(bool on) = 0;  // Timer1, every kInquiryTimerMs
    // A message box titled "Bluetooth PC Fernshade!" with an OK button; returns when closed.
    virtual void showMessage(const std::string& text) = 0;
    virtual void hide() = 0;
};

// frmMain's doInquiry.
class InquiryServices {
public:
    virtual ~InquiryServices() = default;
    // false: no discovery was started and none is running, so no result will come.
    virtual bool doInquiry() = 0;
};

// The one-shot discovery of presence polling, as the dialog asks for it.
class PollingInquiry final : public InquiryServices {
public:
    explicit PollingInquiry(PresencePolling& polling) : polling_(polling) {}
    bool doInquiry() override { return polling_.doInquiry(); }

private:
    PresencePolling& polling_;
};

class InquiryDialog final : public InquiryPort {
public:
    // Search states of inquiryState. kFailed is ours: the discovery ended with
    // an error, and the next tick ends the search as failed.
    static constexpr std::int16_t kStartPending = 0;
    static constexpr std::int16_t kRunning = 1;
    static constexpr std::int16_t kEnded = 2;
    static constexpr std::int16_t kFailed = 3;

    // The Load event. The collection and the services must outlive the dialog;
    // `view` may be attached later (attachView) and must then outlive it too.
    InquiryDialog(FavoriteCollection& favorites, fs::path favoritesFile, InquiryServices& services,
                  InquiryView* view = nullptr);

    void attachView(InquiryView* view) { view_ = view; }

    // The window has become active.
    void activate();
    void timerTick();

    // The buttons; `selected` is the index of the selected row of the list the
    // button works on, nothing when no row is selected.
    void inquiryClick();
    void addClick(std::optional<std::size_t> selectedFound);  // also a double click on lswFound
    void removeClick(std::optional<std::size_t> selectedFavorite);
    void applyClick();
    void okClick();
    void cancelClick();

    void TurnOffButtons();
    void TurnOnButtons();

    // InquiryPort: the discovery's results, whether the window shows or not.
    void addInquiryDevice(const std::string& address, const std::string& name, std::int32_t cod) override;
    void inquiryDone() override;
    void inquiryFailed() override;

    std::int16_t inquiryState = kStartPending;
    std::int32_t progressCounter = 0;
    bool dialogInitialized = false;

    // What the window shows now.
    const std::vector<DeviceRow>& foundRows() const { return found_; }
    const std::vector<DeviceRow>& favoriteRows() const { return favoriteRows_; }
    bool enabled(InquiryButton button) const { return enabled_[static_cast<std::size_t>(button)]; }
    const std::string& status() const { return status_; }
    std::int32_t progressShown() const { return progressShown_; }
    bool timerOn() const { return timerOn_; }
    bool visible() const { return visible_; }

private:
    void startSearch();  // steps 2, 3 and 5 of "Inquiry..."
    void endSearch(const char* status);
    void setStatus(const std::string& text);
    void showProgress(std::int32_t value);
    void clearRows(InquiryList list);
    void addRow(InquiryList list, const DeviceRow& row);
    void enable(InquiryButton button, bool on);
    void setTimer(bool on);
    void message(const std::string& text);
    void hideWindow();
    void rememberOrder();

    FavoriteCollection& favorites_;
    fs::path favoritesFile_;
    InquiryServices& services_;
    InquiryView* view_;

    // The order of the chosen phones at the last settling, which Cancel restores.
    std::vector<std::string> settledOrder_;
    std::vector<DeviceRow> found_;
    std::vector<DeviceRow> favoriteRows_;
    std::array<bool, kInquiryButtonCount> enabled_{true, true, true, true, true, true};
    std::string status_;
    std::int32_t progressShown_ = kProgressMin;
    bool timerOn_ = false;
    bool visible_ = false;
};

}  // namespace fernshade
