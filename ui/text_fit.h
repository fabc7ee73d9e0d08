// The grid of a window is drawn for one font at one resolution; another font
// or resolution needs more room for some texts. This makes that room after the
// controls are placed: a text that needs more lines grows downwards, what lies
// below it in the same frame moves down with it, and frames, pages and the
// window grow to hold what they hold. Where every text fits, nothing moves.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "ui/twips.h"

namespace fernshade {

enum class FitKind {
    Other,       // keeps its size (pictures, sliders, lists, empty labels)
    Container,   // a frame or tab control: grows to hold what lies inside it
    Text,        // a label of set width: more lines make it taller
    SizedText,   // a one-line label sized to its text: it wraps before it reaches its neighbour or frame;
                 // a word too long for that room takes it from the fields beside it
    Background,  // a text that controls may lie on: they move below its last line
    Button,      // a caption on one line: widens into the free room beside it
    Field,       // an edit box or drop-down list: gives up room on its left to a label's long word
};

struct FitBox {
    PixelRect rect;  // in the window's client area
    int page = -1;   // the tab page it shows on; -1 on every page
    FitKind kind = FitKind::Other;
};

struct FittedLayout {
    std::vector<PixelRect> rects;  // one a box, in the same order
    int clientWidth = 0;
    int clientHeight = 0;
};

// The height the text of box `index` needs when wrapped at `width` pixels.
using TextHeight = std::function<int(std::size_t index, int width)>;
// The width a Button needs for its caption; for a SizedText, its longest word.
using TextWidth = std::function<int(std::size_t index)>;

// `gap`: the room kept between a wrapped label and its neighbour on the right,
// and between a label and its frame's right edge. A container holds the boxes
// of its page whose top left corner lies inside it (the smallest such one).
FittedLayout fitToText(const std::vector<FitBox>& boxes, int clientWidth, int clientHeight, int gap,
                       const TextHeight& heightAt, const TextWidth& widthOf);

}  // namespace fernshade
