// A window's controls as data: one row per control, in the order they are
// made, which is also the order Tab visits them. The rectangles are the
// design grid in twips; the dialog base gives a text more room where the font
// it really has needs it.
#pragma once

#include <cstdint>

#include "ui/twips.h"

namespace fernshade {

enum class ControlKind : std::uint8_t {
    Tabs,               // caption: the tabs' captions, separated by '|'
    Frame,              // a group box
    Padlock,            // the program's padlock; `at` gives its corner only
    Label,              // one line, as wide as its text; `at` gives its corner only
    TextBlock,          // a label of a fixed size, wrapped inside
    BackgroundText,     // a text that other controls may overlap
    Button,
    DefaultButton,      // the button Enter presses
    EditBox,
    PasswordBox,        // shows "*" for each character
    CheckBox,           // clear or checked by a click, greyed from code
    FirstOptionButton,  // starts a group of option buttons
    OptionButton,
    ComboBox,           // editable drop-down; its entries are given from code
    Slider,             // minimum..maximum, a step of 1 and a page of `largeStep`
    ListView,           // report style, one row selected at a time
    ProgressBar,        // minimum..maximum
};

inline constexpr int kEveryPage = -1;

struct LayoutRow {
    ControlKind kind;
    int id = -1;
    const char* caption = "";
    TwipRect at{};  // relative to the client area
    int page = kEveryPage;
    bool hidden = false;  // made, and never shown
    int minimum = 0;
    int maximum = 0;
    int largeStep = 0;
};

}  // namespace fernshade
