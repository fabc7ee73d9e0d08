// Base of the program's dialogs: a standard dialog (#32770) made from an empty
// template in memory, its controls placed in twips at the screen's resolution,
// the classic 8-point MS Sans Serif. Nothing thrown inside escapes the dialog
// procedure. ModalDialog (runs until it ends itself) and PersistentDialog
// (hidden and shown again with its state kept) build on it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/layout.h"
#include "ui/message_icon.h"
#include "ui/twips.h"
#include "ui/win32/win32_support.h"

namespace fernshade::win32 {

using OwnedIcon = Owned<HICON, DestroyIcon>;
using OwnedWindow = Owned<HWND, DestroyWindow>;

enum class DialogBorder {
    FixedDialog,  // the raised dialog frame
    FixedSingle,  // a plain fixed frame
};

// Check box values: clear, checked, and greyed (set only from code).
enum CheckValue : int { Unchecked = BST_UNCHECKED, Checked = BST_CHECKED, Greyed = BST_INDETERMINATE };

// Registers the common-control classes the dialogs use (tab control, slider,
// progress bar, list view); any failure is left to the control's creation.
void initialiseDialogControls();

class Dialog {
public:
    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog() = default;

    HWND hwnd() const { return hwnd_; }
    // A control by its id, wherever it lies.
    HWND item(int id) const;

    // Every window built on this base carries this property, so that a dialog
    // can tell another window of the program from a message box or a viewer.
    static bool isProgramDialog(HWND window);

protected:
    // The dialog template for `style` (WS_VISIBLE is never set: the derived
    // class shows the window itself).
    static std::vector<WORD> dialogTemplate(DWORD style);
    static DWORD frameStyle(DialogBorder border, bool closeBox);
    void setClientSize(std::int32_t widthTwips, std::int32_t heightTwips);

    // Builds the controls; called once the window exists.
    virtual void onCreate() = 0;
    // A button click, an edit or list change; id is the control's.
    virtual void onCommand(int id, int notification) {}
    // A slider was moved (by the mouse or the keyboard).
    virtual void onSliderMoved(int id) {}
    // A list view or other common control reports something.
    virtual void onNotify(const NMHDR& header) {}
    // The shown page of the tab control changed.
    virtual void onPageSelected(int page) {}

    // The window procedure's work for every dialog; a derived class handles
    // closing and activation and hands the rest here. FALSE: not handled.
    virtual INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- controls; rectangles in twips relative to the dialog's client area ----
    // Makes the window's controls from its table, row by row.
    void addLayout(std::span<const LayoutRow> rows);
    // Replaces a drop-down list's entries.
    void setComboEntries(int id, const std::vector<std::string>& entries);
    HWND addControl(const char* className, const char* text, DWORD style, const TwipRect& at, int id,
                    DWORD exStyle = 0);
    HWND addLabel(const char* text, std::int32_t leftTwips, std::int32_t topTwips, int id = -1);
    // A label of a fixed size, its text wrapped inside.
    HWND addTextBlock(const char* text, const TwipRect& at, int id = -1);
    // A group box; it stays beneath every other control.
    HWND addFrame(const char* caption, const TwipRect& at, int id = -1);
    // A tab control with one tab, or with several that show pages of controls
    // (see beginPage); it stays beneath every other control.
    HWND addTabControl(const char* tabCaption, const TwipRect& at);
    HWND addTabControl(const std::vector<std::string>& tabCaptions, const TwipRect& at, int id);
    // A multi-line text that other controls may overlap; it stays beneath them.
    HWND addBackgroundText(const char* text, const TwipRect& at, int id);
    // The program's closed padlock, 480 x 480 twips.
    HWND addPadlock(std::int32_t leftTwips, std::int32_t topTwips);
    // Single-line edit box showing "*" for each character.
    HWND addPasswordBox(const TwipRect& at, int id);
    HWND addButton(const char* caption, const TwipRect& at, int id, bool isDefault = false);
    HWND addEditBox(const TwipRect& at, int id);
    // A check box without caption (its label is a control of its own) or with one.
    HWND addCheckBox(const TwipRect& at, int id, const char* caption = "");
    // Option buttons: the first of a group starts the group.
    HWND addOptionButton(const TwipRect& at, int id, bool firstOfGroup, const char* caption = "");
    // An editable drop-down list; `at` is the closed box, the list opens below.
    HWND addComboBox(const TwipRect& at, int id, const std::vector<std::string>& entries);
    // A horizontal slider with ticks at every position.
    HWND addSlider(const TwipRect& at, int id, int minimum, int maximum, int smallStep, int largeStep);
    // A report-style list view with full-row selection.
    HWND addListView(const TwipRect& at, int id, DWORD extraStyle = 0);
    void addListViewColumn(int id, int index, const char* caption, std::int32_t widthTwips);
    HWND addProgressBar(const TwipRect& at, int id, int minimum, int maximum);

    // Controls added after beginPage(n) belong to page n of the tab control and
    // are shown only with it; endPage() ends that. Controls added while
    // creatingHidden is set are never shown, whatever the page.
    void beginPage(int page) { currentPage_ = page; }
    void endPage() { currentPage_ = -1; }
    void setCreatingHidden(bool hidden) { creatingHidden_ = hidden; }
    // Shows the page's controls and hides the others' without flicker.
    void selectPage(int page);
    int selectedPage() const { return selectedPage_; }
    // The first control of the shown page that takes the focus by Tab.
    HWND firstControlOfPage(int page) const;
    int pageCount() const;
    HWND tabControl() const { return tabs_; }

    // ---- reading and setting controls ----
    std::string text(int id) const;
    void setText(int id, const std::string& value);
    void enable(int id, bool enabled);
    int checkValue(int id) const;
    void setCheckValue(int id, int value);
    int sliderPosition(int id) const;
    void setSliderPosition(int id, int position);
    // Selects the list entry (or nothing for -1); the box shows its text.
    void selectComboEntry(int id, int index);
    void selectOption(int id);
    bool optionSelected(int id) const;

    void showMessage(std::string_view message, MessageIcon icon = MessageIcon::None);

    // WM_INITDIALOG: font, resolution, size, controls, stacking.
    void initialise();
    // WM_DPICHANGED: the window was moved to a monitor of another resolution;
    // everything is placed again from the twips, in a font of that resolution.
    void changeResolution(int dpi, const RECT& suggested);

    // Set by the derived class's procedure at WM_INITDIALOG.
    HWND hwnd_ = nullptr;

    static INT_PTR CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

private:
    struct PageControl {
        HWND control;
        int page;  // -1: on no page
        bool neverShown;
        TwipRect at;               // as drawn
        bool sizedToText = false;  // a label as wide as its one line
    };
    struct ListColumn {
        int id;
        int index;
        std::int32_t widthTwips;
    };

    PixelRect pixels(const TwipRect& at) const;
    void place();
    // Sets the client area's size in pixels, the window centred on the screen.
    void placeClient(int width, int height);
    // Gives every text the room it needs in the font it really has; the
    // client area's size that holds it all, from the one drawn.
    SIZE fitControlsToText(int clientWidth, int clientHeight);
    void remember(HWND control, const TwipRect& at);
    // Places the controls from their twips at the current resolution.
    void placeControls();
    HICON padlockIcon();
    bool isPageControl(HWND control) const;

    std::vector<HWND> beneath_;  // lowest first
    std::vector<PageControl> controls_;
    std::vector<ListColumn> columns_;
    std::vector<HWND> padlocks_;
    HWND tabs_ = nullptr;
    int currentPage_ = -1;
    int selectedPage_ = 0;
    bool creatingHidden_ = false;
    HFONT font_ = nullptr;  // the dialog's own, freed with it, or scaledFont_
    Owned<HFONT, DeleteObject> scaledFont_;  // made for a resolution the window moved to
    int dpiX_ = kDefaultDpi;
    int dpiY_ = kDefaultDpi;
    std::int32_t clientWidthTwips_ = 0;
    std::int32_t clientHeightTwips_ = 0;
    OwnedIcon padlock_;
};

}  // namespace fernshade::win32
