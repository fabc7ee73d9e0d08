// frmInquiry: the phone search dialog's window. Created once, hidden (never
// destroyed) by OK and Cancel; it shows what its model (phones/inquiry_dialog)
// says and hands the model the clicks, the selected rows and Timer1's ticks.
#pragma once

#include <windows.h>

#include "phones/inquiry_dialog.h"
#include "ui/win32/persistent_dialog.h"

namespace fernshade::win32 {

class FrmInquiry final : public PersistentDialog, public InquiryView {
public:
    explicit FrmInquiry(InquiryDialog& model);
    ~FrmInquiry() override;

    // Shows the window modally over `owner` (the settings dialog) and returns
    // once OK or Cancel has hidden it.
    void show(HWND owner);

    // InquiryView
    void setStatus(const std::string& text) override;
    void setProgress(std::int32_t value) override;
    void clearRows(InquiryList list) override;
    void addRow(InquiryList list, const DeviceRow& row) override;
    void enableButton(InquiryButton button, bool enabled) override;
    void setTimer(bool on) override;
    void showMessage(const std::string& text) override;
    void hide() override;

protected:
    void onCreate() override;
    void onLoad() override;
    void onActivate() override;
    void onCommand(int id, int notification) override;
    void onNotify(const NMHDR& header) override;
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND list(InquiryList which) const;
    std::optional<std::size_t> selectedRow(InquiryList which) const;
    void fitColumns(InquiryList which);
    void render();

    InquiryDialog& model_;
};

}  // namespace fernshade::win32
