/*
 * Builds and runs the phone status dialog from a status source. show() asks the source, sizes and
 * creates the window, lets onCreate lay out a sentence, up to four framed rows and a Close button,
 * then runs it modally with a one-second timer. Each tick, refresh() asks the source again,
 * rewrites only the texts that differ from shown_ and repaints the owner-drawn charts. If the
 * rows' titles no longer match, it hides the dialog so that show() rebuilds it at the new height.
 * drawChart paints from shown_, so refresh must store the new status before it invalidates the
 * charts.
 */
#include "engine/win32/phone_status_window.h"

#include <algorithm>

namespace fernshade::win32 {

namespace {

// Each row takes a block of kIdsPerRow ids starting at kRowIds, so row ids stay clear of the fixed
// ids 101 to 103.
enum ControlId : int {
    lblSentence = 101,
    lblMore,
    cmdClose,
    kRowIds = 200,  // each row: frame, state, last answer, pages, chart
    kIdsPerRow = 5,
};

// Row 1's state text gets 200 + 1*5 + 1 = 206; drawChart turns the id back into a row as (206 -
// 200) / 5 = 1.
int rowId(std::size_t row, int part) { return kRowIds + static_cast<int>(row) * kIdsPerRow + part; }
enum RowPart : int { rowFrame, rowState, rowLastAnswer, rowPages, rowChart };

constexpr UINT_PTR kRefreshTimer = 1;

// The window's client area in twips.
constexpr std::int32_t kWidthTwips = 8400;
constexpr std::int32_t kMargin = 120;
constexpr std::int32_t kSentenceHeight = 600;
// The first row starts at 120 + 600 + 120 = 840 twips.
constexpr std::int32_t kRowTop = kMargin + kSentenceHeight + 120;
constexpr std::int32_t kRowHeight = 2160;
constexpr std::int32_t kRowGap = 120;
constexpr std::int32_t kLineHeight = 255;
constexpr std::int32_t kChartHeight = 840;
constexpr std::int32_t kButtonHeight = 375;

// Rows stack 2280 twips apart, so rowTop(1) = 3120; rowTop(n) is also the top of whatever sits
// below n rows.
std::int32_t rowTop(std::size_t row) { return kRowTop + static_cast<std::int32_t>(row) * (kRowHeight + kRowGap); }

std::size_t rowsShown(const PhoneStatus& status) {
    return std::min(status.rows.size(), PhoneStatusWindow::kRowsShown);
}

// With no phones the height still leaves room for one row: rowTop(1) + 255 + 120 + 375 + 120 =
// 3990 twips, the same as with one row.
std::int32_t heightFor(const PhoneStatus& status) {
    const std::size_t rows = std::max<std::size_t>(rowsShown(status), 1);
    return rowTop(rows) + kLineHeight + 120 + kButtonHeight + kMargin;
}

// Empty when every row fits; with six chosen phones it reads "2 more chosen phones are not shown."
std::string moreText(const PhoneStatus& status) {
    if (status.rows.size() <= PhoneStatusWindow::kRowsShown) return "";
    const std::size_t more = status.rows.size() - PhoneStatusWindow::kRowsShown;
    return std::to_string(more) + (more == 1 ? " more chosen phone is not shown." : " more chosen phones are not shown.");
}

}  // namespace

PhoneStatusWindow::PhoneStatusWindow(std::function<PhoneStatus()> status) : source_(std::move(status)) {}

PhoneStatusWindow::~PhoneStatusWindow() {
    if (hwnd()) KillTimer(hwnd(), kRefreshTimer);
}

// Loops while refresh() has asked for a remake; each pass asks the source again, so the new
// window's height matches the new row count.
void PhoneStatusWindow::show(HWND owner) {
    do {
        remake_ = false;
        shown_ = source_();
        configure(DialogBorder::FixedDialog, true, kWidthTwips, heightFor(shown_));
        // If creation fails, nothing is shown and no timer is set.
        if (!create(owner)) return;
        // The timer lives only while the window is open: a closed window costs nothing.
        SetTimer(hwnd(), kRefreshTimer, kRefreshMs, nullptr);
        showModal(owner);
        // The timer is killed and the window destroyed before any next pass, so at most one timer
        // and one window exist at a time.
        if (hwnd()) KillTimer(hwnd(), kRefreshTimer);
        destroy();
    } while (remake_);
}

void PhoneStatusWindow::onCreate() {
    SetWindowTextA(hwnd(), kPhoneStatusTitle);
    const std::int32_t inner = kWidthTwips - 2 * kMargin;
    addTextBlock(shown_.sentence.c_str(), TwipRect{kMargin, kMargin, inner, kSentenceHeight}, lblSentence);
    // titles_ records the captions actually laid out; layoutChanged compares the next status
    // against it.
    titles_.clear();
    const std::size_t rows = rowsShown(shown_);
    for (std::size_t i = 0; i < rows; ++i) {
        const PhoneStatusRow& row = shown_.rows[i];
        titles_.push_back(row.title);
        const std::int32_t top = rowTop(i);
        addFrame(row.title.c_str(), TwipRect{kMargin, top, inner, kRowHeight}, rowId(i, rowFrame));
        const std::int32_t left = kMargin + 240;
        const std::int32_t width = inner - 480;
        addTextBlock(row.state.c_str(), TwipRect{left, top + 300, width, kLineHeight}, rowId(i, rowState));
        addTextBlock(row.lastAnswer.c_str(), TwipRect{left, top + 300 + kLineHeight, width, kLineHeight},
                     rowId(i, rowLastAnswer));
        addTextBlock(row.pages.c_str(), TwipRect{left, top + 300 + 2 * kLineHeight, width, kLineHeight},
                     rowId(i, rowPages));
        // An owner-drawn static; its pixels come from drawChart through WM_DRAWITEM.
        addControl("STATIC", "", SS_OWNERDRAW, TwipRect{left, top + 1140, width, kChartHeight}, rowId(i, rowChart));
    }
    const std::int32_t bottom = rowTop(std::max<std::size_t>(rows, 1));
    addTextBlock(moreText(shown_).c_str(), TwipRect{kMargin, bottom, inner - 1440, kLineHeight}, lblMore);
    addButton("Close", TwipRect{kWidthTwips - kMargin - 1095, bottom + kLineHeight + 120, 1095, kButtonHeight},
              cmdClose, true);
}

// Stale when the count of shown rows differs or any shown title differs at its position; rowsShown
// bounds the compared rows by the new status's size.
bool PhoneStatusWindow::layoutChanged(const PhoneStatus& status) const {
    if (rowsShown(status) != titles_.size()) return true;
    for (std::size_t i = 0; i < titles_.size(); ++i)
        if (status.rows[i].title != titles_[i]) return true;
    return false;
}

void PhoneStatusWindow::refresh() {
    PhoneStatus status = source_();
    if (layoutChanged(status)) {
        // Phones were added or removed while shown: the window is laid out again.
        remake_ = true;
        hide();
        return;
    }
    // A text is set only when it differs from what is on screen, so unchanged controls are not
    // redrawn every second.
    auto update = [&](int id, const std::string& now, const std::string& before) {
        if (now != before) setText(id, now);
    };
    update(lblSentence, status.sentence, shown_.sentence);
    update(lblMore, moreText(status), moreText(shown_));
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        update(rowId(i, rowState), status.rows[i].state, shown_.rows[i].state);
        update(rowId(i, rowLastAnswer), status.rows[i].lastAnswer, shown_.rows[i].lastAnswer);
        update(rowId(i, rowPages), status.rows[i].pages, shown_.rows[i].pages);
    }
    // shown_ takes the new status before the charts are invalidated, because drawChart paints from
    // shown_.
    shown_ = std::move(status);
    // Charts repaint every tick even when no text changed, since each page mark moves left as time
    // passes.
    for (std::size_t i = 0; i < titles_.size(); ++i) InvalidateRect(item(rowId(i, rowChart)), nullptr, FALSE);
}

void PhoneStatusWindow::onCommand(int id, int notification) {
    if (notification != BN_CLICKED) return;
    // IDOK and IDCANCEL let Enter and Escape close the window the same way as Close.
    if (id == cmdClose || id == IDCANCEL || id == IDOK) hide();
}

INT_PTR PhoneStatusWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kRefreshTimer) {
            refresh();
            return TRUE;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_STATIC) {
            drawChart(*item);
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return PersistentDialog::handle(message, wParam, lParam);
}

// One mark per page over the last ten minutes, oldest at the left: an answer
// as a bar as high as the answer took, a missed page as a red bar below the
// base line; the lock delay in force as a line across, at the top.
void PhoneStatusWindow::drawChart(const DRAWITEMSTRUCT& item) const {
    // Reverses rowId: any of a row's five ids maps back to the row index, and an index outside
    // shown_ draws nothing.
    const int index = (static_cast<int>(item.CtlID) - kRowIds) / kIdsPerRow;
    if (index < 0 || static_cast<std::size_t>(index) >= shown_.rows.size()) return;
    const PhoneStatusRow& row = shown_.rows[static_cast<std::size_t>(index)];
    const RECT area = item.rcItem;
    HDC dc = item.hDC;
    FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &area, GetSysColorBrush(COLOR_BTNSHADOW));

    const int width = area.right - area.left - 2;
    const int height = area.bottom - area.top - 2;
    if (width <= 0 || height <= 8) return;
    // The bottom band holds the missed-page bars: a sixth of the height, at least 3 pixels; a
    // height of 56 gives 9.
    const int missedBand = std::max(3, height / 6);
    const int base = area.bottom - 1 - missedBand;  // answers stand on this line
    const int top = area.top + 1;
    // lockDelay's count is treated as seconds, and the result is floored at one second so the
    // scale is never zero.
    const double delayMs = std::max<double>(1000.0, static_cast<double>(shown_.lockDelay.count()) * 1000.0);
    // The delay line sits near the top, so a long answer can still be seen beside it.
    const double scaleMs = delayMs * 1.15;
    // With the scale at 1.15 times the delay, the delay line sits at about 87% of the way from the
    // base up to the top.
    const int delayY = base - static_cast<int>((base - top) * (delayMs / scaleMs));

    const auto now = std::chrono::steady_clock::now();
    const double windowMs = std::chrono::duration<double, std::milli>(PresenceHistory::kRecentWindow).count();
    HBRUSH answered = GetSysColorBrush(COLOR_HIGHLIGHT);
    Owned<HBRUSH, DeleteObject> missed(CreateSolidBrush(RGB(200, 0, 0)));
    for (const PageRecord& page : row.chart) {
        const double agoMs = std::chrono::duration<double, std::milli>(now - page.endedAt).count();
        // A page that ended just now lands at the right edge; one kRecentWindow old or older is
        // clamped to the left edge.
        const int x = area.left + 1 + static_cast<int>(width * (1.0 - std::clamp(agoMs / windowMs, 0.0, 1.0)));
        RECT mark{};
        if (page.answered) {
            // Answer times above the scale are capped, and every bar is at least one pixel high,
            // so a quick answer still shows.
            const double took = std::min<double>(static_cast<double>(page.took.count()), scaleMs);
            const int y = base - std::max(1, static_cast<int>((base - top) * (took / scaleMs)));
            mark = RECT{x - 1, y, x + 1, base};
            FillRect(dc, &mark, answered);
        } else {
            mark = RECT{x - 1, base + 1, x + 1, area.bottom - 1};
            // If the red brush could not be made, missed pages fall back to the highlight brush.
            FillRect(dc, &mark, missed.get() ? missed.get() : answered);
        }
    }
    Owned<HPEN, DeleteObject> pen(CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT)));
    // If the dotted pen could not be made, the stock black pen draws the delay line.
    HGDIOBJ oldPen = SelectObject(dc, pen.get() ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(BLACK_PEN));
    MoveToEx(dc, area.left + 1, delayY, nullptr);
    LineTo(dc, area.right - 1, delayY);
    MoveToEx(dc, area.left + 1, base, nullptr);
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(COLOR_BTNSHADOW));
    LineTo(dc, area.right - 1, base);
    // The old pen goes back into the DC before pen's owner deletes the dotted pen at the end of
    // the scope.
    SelectObject(dc, oldPen);
}

}  // namespace fernshade::win32
