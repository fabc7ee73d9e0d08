// The phone status window: above, the sentence on the longest silence beside
// the lock delay; below, per chosen phone, its state, last answer, pages of
// the last ten minutes and a strip chart of them. Live once a second while
// open; while closed it has no window, no timer and draws nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bluetooth/phone_status.h"
#include "ui/win32/persistent_dialog.h"

namespace fernshade::win32 {

inline constexpr char kPhoneStatusTitle[] = "Phone status - Bluetooth PC Fernshade!";

class PhoneStatusWindow final : public PersistentDialog {
public:
    // Rows shown at most; more chosen phones are counted in a line below.
    static constexpr std::size_t kRowsShown = 4;
    static constexpr UINT kRefreshMs = 1000;

    // `status` gives what to show now; asked at the opening and every second.
    explicit PhoneStatusWindow(std::function<PhoneStatus()> status);
    ~PhoneStatusWindow() override;

    // Shows the window modally over `owner` and returns once it is closed
    // (Close, Escape, the close box); the window is destroyed then.
    void show(HWND owner);

protected:
    void onCreate() override;
    void onCommand(int id, int notification) override;
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void refresh();
    void drawChart(const DRAWITEMSTRUCT& item) const;
    // The rows' layout no longer matches the phones: made again.
    bool layoutChanged(const PhoneStatus& status) const;

    std::function<PhoneStatus()> source_;
    PhoneStatus shown_;
    std::vector<std::string> titles_;  // the frames' captions as laid out
    bool remake_ = false;
};

}  // namespace fernshade::win32
