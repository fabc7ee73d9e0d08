#include "phones/win32/frm_inquiry.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

namespace {

enum ControlId : int {
    lswFound = 101,
    lswFavorites,
    cmdInquiryAdd,
    cmdInquiry,
    cmdInquiryRemove,
    cmdInquiryOk,
    cmdInquiryCancel,
    cmdInquiryApply,
    Label4,
    pbInquiry,
};

constexpr UINT_PTR kTimer1 = 1;

// The window's client area, and its controls as the form lays them out.
constexpr std::int32_t kWidthTwips = 6270;
constexpr std::int32_t kHeightTwips = 6480;
constexpr TwipRect kTabStrip{120, 120, 6015, 5775};
constexpr TwipRect kFrameInTab{240, 480, 5535, 5055};
constexpr TwipRect kFrame = within(kTabStrip, kFrameInTab);

constexpr TwipRect inFrame(std::int32_t left, std::int32_t top, std::int32_t width = 0, std::int32_t height = 0) {
    return within(kFrame, TwipRect{left, top, width, height});
}

constexpr LayoutRow kLayout[] = {
    {ControlKind::Tabs, -1, "Find Phones", kTabStrip},
    {ControlKind::Frame, -1, "Detect phone with inquiry", kFrame},
    {ControlKind::Padlock, -1, "", inFrame(120, 360)},
    {ControlKind::Label, -1, "Status:", inFrame(840, 360)},
    {ControlKind::TextBlock, Label4, "", inFrame(1440, 360, 3855, 255)},
    {.kind = ControlKind::ProgressBar, .id = pbInquiry, .at = inFrame(840, 600, 4455, 255),
     .minimum = kProgressMin, .maximum = kProgressMax},
    {ControlKind::Label, -1, "Found devices:", inFrame(840, 960)},
    // Tab order: each list, then the buttons that work on it.
    {ControlKind::ListView, lswFound, "", inFrame(840, 1200, 4455, 1335)},
    {ControlKind::Button, cmdInquiryAdd, "Add", inFrame(4320, 2640, 975, 375)},
    {ControlKind::Label, -1, "Phones that will unlock Fernshade!:", inFrame(840, 2880)},
    {ControlKind::ListView, lswFavorites, "", inFrame(840, 3120, 4455, 1335)},
    {ControlKind::Button, cmdInquiry, "Inquiry...", inFrame(3240, 4560, 975, 375)},
    {ControlKind::Button, cmdInquiryRemove, "Remove", inFrame(4320, 4560, 975, 375)},
    {ControlKind::Button, cmdInquiryOk, "OK", {3000, 6000, 975, 375}},
    {ControlKind::Button, cmdInquiryCancel, "Cancel", {4080, 6000, 975, 375}},
    {ControlKind::Button, cmdInquiryApply, "Apply", {5160, 6000, 975, 375}},
};

int buttonId(InquiryButton button) {
    switch (button) {
    case InquiryButton::Add: return cmdInquiryAdd;
    case InquiryButton::Inquiry: return cmdInquiry;
    case InquiryButton::Remove: return cmdInquiryRemove;
    case InquiryButton::Ok: return cmdInquiryOk;
    case InquiryButton::Cancel: return cmdInquiryCancel;
    case InquiryButton::Apply: return cmdInquiryApply;
    }
    return 0;
}

// The widest texts of the Address and Class columns.
constexpr char kWidestAddress[] = "88:88:88:88:88:88";
constexpr char kWidestClass[] = "MISCELLANEOUS";

}  // namespace

FrmInquiry::FrmInquiry(InquiryDialog& model) : model_(model) {
    configure(DialogBorder::FixedSingle, false, kWidthTwips, kHeightTwips);
    model_.attachView(this);
}

FrmInquiry::~FrmInquiry() {
    model_.attachView(nullptr);
    if (hwnd()) KillTimer(hwnd(), kTimer1);
}

void FrmInquiry::show(HWND owner) { showModal(owner); }

void FrmInquiry::onCreate() {
    addLayout(kLayout);
    for (int id : {static_cast<int>(lswFound), static_cast<int>(lswFavorites)}) {
        addListViewColumn(id, 0, "Address", 1800);
        addListViewColumn(id, 1, "Name", 1500);
        addListViewColumn(id, 2, "Class", 1100);
    }
    fitColumns(InquiryList::Found);
    fitColumns(InquiryList::Favorites);
}

void FrmInquiry::onLoad() {
    // A window made anew (its owner went and took it along) shows what the model holds.
    render();
}

void FrmInquiry::render() {
    for (InquiryList which : {InquiryList::Found, InquiryList::Favorites}) {
        SendMessageA(list(which), LVM_DELETEALLITEMS, 0, 0);
        for (const DeviceRow& row : which == InquiryList::Found ? model_.foundRows() : model_.favoriteRows())
            addRow(which, row);
    }
    for (std::size_t i = 0; i < kInquiryButtonCount; ++i) {
        const auto button = static_cast<InquiryButton>(i);
        enableButton(button, model_.enabled(button));
    }
    setStatus(model_.status());
    setProgress(model_.progressShown());
    setTimer(model_.timerOn());
}

void FrmInquiry::onActivate() {
    model_.activate();
    // The found list takes the focus: the arrow keys pick a device at once.
    if (hwnd() && IsWindowVisible(hwnd())) SetFocus(list(InquiryList::Found));
}

void FrmInquiry::onCommand(int id, int notification) {
    if (notification != BN_CLICKED) return;
    switch (id) {
    case cmdInquiryAdd: model_.addClick(selectedRow(InquiryList::Found)); break;
    case cmdInquiry: model_.inquiryClick(); break;
    case cmdInquiryRemove: model_.removeClick(selectedRow(InquiryList::Favorites)); break;
    case cmdInquiryOk: model_.okClick(); break;
    // Escape means Cancel, as in any Windows dialog.
    case IDCANCEL:
    case cmdInquiryCancel: model_.cancelClick(); break;
    case cmdInquiryApply: model_.applyClick(); break;
    default: break;
    }
}

void FrmInquiry::onNotify(const NMHDR& header) {
    if (header.idFrom == lswFound && header.code == NM_DBLCLK) {
        // A double click on an empty spot of the list selects nothing and adds nothing.
        const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
        if (activate.iItem >= 0) model_.addClick(selectedRow(InquiryList::Found));
    }
}

INT_PTR FrmInquiry::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimer1) {
        model_.timerTick();
        return TRUE;
    }
    // Without a close box the window still meets Alt+F4, SC_CLOSE and a
    // WM_CLOSE from another program. Destroyed, it would leave the marks of
    // this visit unsettled; each of them is Cancel instead.
    if (message == WM_CLOSE) {
        if (IsWindowVisible(hwnd())) model_.cancelClick();
        return TRUE;
    }
    return PersistentDialog::handle(message, wParam, lParam);
}

HWND FrmInquiry::list(InquiryList which) const {
    return item(which == InquiryList::Found ? lswFound : lswFavorites);
}

std::optional<std::size_t> FrmInquiry::selectedRow(InquiryList which) const {
    const auto row = static_cast<int>(SendMessageA(list(which), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void FrmInquiry::fitColumns(InquiryList which) {
    HWND control = list(which);
    if (!control) return;
    constexpr int kPadding = 14;
    auto textWidth = [&](const char* text) {
        return static_cast<int>(SendMessageA(control, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text))) +
               kPadding;
    };
    RECT client{};
    GetClientRect(control, &client);
    // Room for a vertical scroll bar, so that a long list needs no horizontal one.
    const int room = client.right - GetSystemMetrics(SM_CXVSCROLL);
    // The address and the name come first; the class shows whole when there is
    // room left, and at least as wide as the commonest class, "PHONE".
    const int address = textWidth(kWidestAddress);
    const int shortestName = textWidth(kUnknownDeviceName);
    const int cls = std::clamp(room - address - shortestName, textWidth("PHONE"), textWidth(kWidestClass));
    const int name = std::max(room - address - cls, shortestName);
    SendMessageA(control, LVM_SETCOLUMNWIDTH, 0, address);
    SendMessageA(control, LVM_SETCOLUMNWIDTH, 1, name);
    SendMessageA(control, LVM_SETCOLUMNWIDTH, 2, cls);
}

// ---- InquiryView ----

void FrmInquiry::setStatus(const std::string& text) {
    if (hwnd()) setText(Label4, text);
}

void FrmInquiry::setProgress(std::int32_t value) {
    if (HWND bar = item(pbInquiry)) SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void FrmInquiry::clearRows(InquiryList which) {
    if (HWND control = list(which)) SendMessageA(control, LVM_DELETEALLITEMS, 0, 0);
}

void FrmInquiry::addRow(InquiryList which, const DeviceRow& row) {
    HWND control = list(which);
    if (!control) return;
    std::string address = row.address, name = row.name, cls = row.classText;
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = address.data();
    const int index = static_cast<int>(SendMessageA(control, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0) return;
    item.iItem = index;
    item.iSubItem = 1;
    item.pszText = name.data();
    SendMessageA(control, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 2;
    item.pszText = cls.data();
    SendMessageA(control, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void FrmInquiry::enableButton(InquiryButton button, bool enabled) {
    HWND control = item(buttonId(button));
    if (!control) return;
    // A button that loses its enabling while it has the focus hands the focus
    // on, or the keyboard would reach nothing in the window.
    if (!enabled && GetFocus() == control) SendMessageA(hwnd(), WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(control, enabled ? TRUE : FALSE);
}

void FrmInquiry::setTimer(bool on) {
    if (!hwnd()) return;
    if (on)
        SetTimer(hwnd(), kTimer1, kInquiryTimerMs, nullptr);
    else
        KillTimer(hwnd(), kTimer1);
}

void FrmInquiry::showMessage(const std::string& text) { Dialog::showMessage(text); }

void FrmInquiry::hide() { PersistentDialog::hide(); }

}  // namespace fernshade::win32
