/*
 * Implements fitToText with a Fitter that copies the boxes' rectangles and gives each box the
 * smallest container on its page that holds its top-left corner, or the window. It also records
 * how much room each container leaves below its lowest child. run visits the boxes top to bottom,
 * left to right, and adjusts each by its kind. Texts grow downward through growDown, which moves
 * the siblings below along with their subtrees and enlarges parents up to the window height.
 * Buttons and sized texts widen into free room beside them, and a sized text whose longest word
 * cannot fit takes room from the column of fields to its right. The rectangles are changed in
 * place, so each box sees the moves made before it.
 */
#include "ui/text_fit.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace fernshade {

namespace {

// Parent index for the client area itself; slot maps it to the extra last entry of margin_.
constexpr int kWindow = -1;

int right(const PixelRect& r) { return r.left + r.width; }
int bottom(const PixelRect& r) { return r.top + r.height; }

class Fitter {
public:
    Fitter(const std::vector<FitBox>& boxes, int clientWidth, int clientHeight, int gap, const TextHeight& heightAt,
           const TextWidth& widthOf)
        : boxes_(boxes), heightAt_(heightAt), widthOf_(widthOf), gap_(gap), width_(clientWidth), height_(clientHeight) {
        rects_.reserve(boxes.size());
        for (const FitBox& box : boxes) rects_.push_back(box.rect);
        findParents();
        // The room each container leaves below its lowest control stays as drawn.
        margin_.assign(boxes.size() + 1, 0);
        for (std::size_t i = 0; i <= boxes.size(); ++i) {
            const int p = i == boxes.size() ? kWindow : static_cast<int>(i);
            if (p != kWindow && boxes[i].kind != FitKind::Container) continue;
            const int lowest = lowestChild(p);
            // A container with no children keeps margin 0; max guards against a child that already
            // sticks out below its container.
            if (lowest != INT32_MIN) margin_[slot(p)] = std::max(0, containerBottom(p) - lowest);
        }
    }

    FittedLayout run() {
        std::vector<std::size_t> order(boxes_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // The order comes from the original rectangles in boxes_, not the moved ones, and the
        // stable sort keeps input order for equal corners.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return boxes_[a].rect.top != boxes_[b].rect.top ? boxes_[a].rect.top < boxes_[b].rect.top
                                                            : boxes_[a].rect.left < boxes_[b].rect.left;
        });
        for (std::size_t i : order) {
            switch (boxes_[i].kind) {
            case FitKind::Text: fitText(i); break;
            case FitKind::SizedText: fitSizedText(i); break;
            case FitKind::Background: fitBackground(i); break;
            case FitKind::Button: fitButton(i); break;
            case FitKind::Field:
            case FitKind::Other:
            // Fields, others and containers are never fitted directly; containers change only
            // through their children's growDown.
            case FitKind::Container: break;
            }
        }
        return {rects_, width_, height_};
    }

private:
    std::size_t slot(int p) const { return p == kWindow ? boxes_.size() : static_cast<std::size_t>(p); }

    // A page below zero means every page, so such a box shares a page with any box.
    bool samePage(std::size_t a, std::size_t b) const {
        return boxes_[a].page < 0 || boxes_[b].page < 0 || boxes_[a].page == boxes_[b].page;
    }

    // Parents are found once from the original rectangles. A container must be strictly larger in
    // area than the box, so two equal frames never parent each other. Areas are taken in 64 bits
    // so width times height cannot overflow.
    void findParents() {
        parent_.assign(boxes_.size(), kWindow);
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const PixelRect& r = boxes_[i].rect;
            std::int64_t best = INT64_MAX;
            for (std::size_t j = 0; j < boxes_.size(); ++j) {
                const PixelRect& c = boxes_[j].rect;
                if (j == i || boxes_[j].kind != FitKind::Container) continue;
                if (boxes_[j].page >= 0 && boxes_[j].page != boxes_[i].page) continue;
                const std::int64_t area = std::int64_t{c.width} * c.height;
                const bool inside = r.left >= c.left && r.top >= c.top && r.left < right(c) && r.top < bottom(c);
                if (inside && area > std::int64_t{r.width} * r.height && area < best) {
                    best = area;
                    parent_[i] = static_cast<int>(j);
                }
            }
        }
    }

    int containerBottom(int p) const { return p == kWindow ? height_ : bottom(rects_[p]); }
    int containerRight(int p) const { return p == kWindow ? width_ : right(rects_[p]); }
    int containerLeft(int p) const { return p == kWindow ? 0 : rects_[p].left; }

    // Siblings on the same page in the same row.
    bool besideIt(std::size_t s, std::size_t i) const {
        // Rows are judged by vertical overlap of the current rectangles; containers and background
        // texts never count as neighbours.
        const PixelRect& r = rects_[i];
        const PixelRect& n = rects_[s];
        return s != i && parent_[s] == parent_[i] && samePage(s, i) && boxes_[s].kind != FitKind::Container &&
               boxes_[s].kind != FitKind::Background && n.top < bottom(r) && bottom(n) > r.top;
    }

    // How far box i's right edge may go: its neighbour on the right, or its container's edge.
    int roomRight(std::size_t i) const {
        // Example: container right edge 300, gap 6 and a neighbour starting at 220 leave room up
        // to 214.
        int room = containerRight(parent_[i]) - gap_;
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            if (besideIt(s, i) && rects_[s].left > rects_[i].left) room = std::min(room, rects_[s].left - gap_);
        }
        return room;
    }
    int roomLeft(std::size_t i) const {
        int room = containerLeft(parent_[i]) + gap_;
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            if (besideIt(s, i) && rects_[s].left < rects_[i].left) room = std::max(room, right(rects_[s]) + gap_);
        }
        return room;
    }

    int lowestChild(int p) const {
        int lowest = INT32_MIN;
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            if (parent_[s] == p) lowest = std::max(lowest, bottom(rects_[s]));
        }
        return lowest;
    }

    // Moves the box and every box under it, at any depth, by dy; heights stay as they are.
    void shiftTree(std::size_t s, int dy) {
        rects_[s].top += dy;
        for (std::size_t c = 0; c < boxes_.size(); ++c) {
            if (parent_[c] == static_cast<int>(s)) shiftTree(c, dy);
        }
    }

    // Box i's bottom moves down by dy: what lay at or below `threshold` beside
    // it moves down as much, and its container grows when it must.
    void growDown(std::size_t i, int dy, int threshold) {
        // A negative or zero change is ignored, so a text never shrinks.
        if (dy <= 0) return;
        rects_[i].height += dy;
        const int p = parent_[i];
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            // Only siblings whose top lies at or below `threshold` move, so a neighbour in the
            // same row stays put.
            if (s != i && parent_[s] == p && samePage(s, i) && rects_[s].top >= threshold) shiftTree(s, dy);
        }
        // The parent must reach its lowest child plus its kept margin. A container grows through
        // growDown with its old bottom as the threshold, so what lies below it moves too, and the
        // window only grows in height.
        const int needed = lowestChild(p) + margin_[slot(p)];
        if (p == kWindow) {
            height_ = std::max(height_, needed);
        } else if (needed > bottom(rects_[p])) {
            growDown(static_cast<std::size_t>(p), needed - bottom(rects_[p]), bottom(rects_[p]));
        }
    }

    void fitText(std::size_t i) {
        const PixelRect r = rects_[i];
        // Width is kept; the height is measured at that width and the old bottom is the threshold.
        growDown(i, heightAt_(i, r.width) - r.height, bottom(r));
    }

    void fitSizedText(std::size_t i) {
        const PixelRect r = rects_[i];
        const int room = roomRight(i);
        if (right(r) <= room) return;
        // Example: left 10, width 300, room 200 and a longest word of 120 give width 190, then the
        // height is measured again at 190.
        if (r.left + widthOf_(i) <= room) {
            rects_[i].width = room - r.left;
            growDown(i, heightAt_(i, rects_[i].width) - r.height, bottom(r));
            return;
        }
        // A word that cannot wrap: the fields beside it, and those lined up
        // with them, give up the room on their left.
        int fieldLeft = INT32_MAX;
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            if (besideIt(s, i) && rects_[s].left > r.left) fieldLeft = std::min(fieldLeft, rects_[s].left);
        }
        if (fieldLeft == INT32_MAX) return;
        // Example: right edge 310, gap 6 and fields starting at 250 give a lack of 66; the text
        // itself keeps its width.
        const int lack = right(r) + gap_ - fieldLeft;
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            const bool lined = parent_[s] == parent_[i] && samePage(s, i) && rects_[s].left == fieldLeft;
            // If any box in that column is not a Field, nothing moves.
            if (lined && boxes_[s].kind != FitKind::Field) return;  // nothing to take the room from
        }
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            // Every box in the column moves its left edge right by the lack and narrows by as
            // much, so its right edge stays.
            if (parent_[s] == parent_[i] && samePage(s, i) && rects_[s].left == fieldLeft) {
                rects_[s].left += lack;
                rects_[s].width -= lack;
            }
        }
    }

    void fitButton(std::size_t i) {
        const PixelRect r = rects_[i];
        int lack = widthOf_(i) - r.width;
        if (lack <= 0) return;
        // To the right where there is room, else to the left, else both ways.
        const int toRight = std::min(lack, std::max(0, roomRight(i) - right(r)));
        // Example: width 80 needing 110 gives a lack of 30. With 10 free on the right and 15 on
        // the left, 5 remain, and the button moves 15 left and ends 110 wide. Any remainder
        // extends it past the room on its right.
        const int toLeft = std::min(lack - toRight, std::max(0, r.left - roomLeft(i)));
        lack -= toRight + toLeft;
        rects_[i].left -= toLeft;
        rects_[i].width += toRight + toLeft + lack;
    }

    void fitBackground(std::size_t i) {
        const PixelRect r = rects_[i];
        const int textBottom = r.top + heightAt_(i, r.width);
        int firstOnIt = INT32_MAX;
        for (std::size_t s = 0; s < boxes_.size(); ++s) {
            const PixelRect& n = rects_[s];
            // A control lies on the text when its top falls strictly inside the text's rectangle
            // and the two overlap across.
            const bool onIt = n.top > r.top && n.top < bottom(r) && n.left < right(r) && right(n) > r.left;
            if (s != i && parent_[s] == parent_[i] && samePage(s, i) && onIt) firstOnIt = std::min(firstOnIt, n.top);
        }
        if (firstOnIt == INT32_MAX) {
            // With nothing on it, the text's rectangle grows to where its wrapped text ends.
            growDown(i, textBottom - r.height - r.top, bottom(r));
            return;
        }
        // The controls that lie on the text go below its last line, the text's
        // own rectangle with them.
        growDown(i, textBottom + gap_ - firstOnIt, firstOnIt);
    }

    // Held by reference, so the Fitter must not outlive the boxes and the callbacks it was given.
    const std::vector<FitBox>& boxes_;
    const TextHeight& heightAt_;
    const TextWidth& widthOf_;
    const int gap_;
    int width_;
    int height_;
    std::vector<PixelRect> rects_;
    std::vector<int> parent_;
    std::vector<int> margin_;
};

}  // namespace

FittedLayout fitToText(const std::vector<FitBox>& boxes, int clientWidth, int clientHeight, int gap,
                       const TextHeight& heightAt, const TextWidth& widthOf) {
    // A temporary Fitter, so its references last only for this call.
    return Fitter(boxes, clientWidth, clientHeight, gap, heightAt, widthOf).run();
}

}  // namespace fernshade
