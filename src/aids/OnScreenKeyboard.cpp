/*
 * Runs the on-screen keyboard: it lays keys out on the panel, turns pointer events into posted
 * keystrokes, and shows or hides itself after taps elsewhere. attach must supply a display first;
 * until then show, hide and toggle do nothing. A press goes from mouseDown through mouseDragged to
 * mouseUp, with pressed_ holding the key's index in keys_, and ends in press, which posts text or
 * changes shift, layout or visibility. Separately, checkAfterTap schedules decideAfterTap, which
 * looks at the focused text input.
 */
#include "aids/OnScreenKeyboard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "events/PointText.h"
#include "events/Shortcut.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// "X,Y WxH" of a focused text input's frame, each truncated toward zero.
std::string frameText(const Rect& r) {
    return std::to_string(truncatedCoordinate(r.x)) + "," + std::to_string(truncatedCoordinate(r.y)) + " " +
           std::to_string(truncatedCoordinate(r.width)) + "x" + std::to_string(truncatedCoordinate(r.height));
}

}  // namespace

OnScreenKeyboard::OnScreenKeyboard(Scheduler& scheduler, KeyboardPanel& panel, EventPoster& poster, Probes& probes)
    : scheduler_(scheduler), panel_(panel), poster_(poster), probes_(probes) {
    panel_.onMouseDown = [this](Point p) { mouseDown(p); };
    panel_.onMouseDragged = [this](Point p) { mouseDragged(p); };
    panel_.onMouseUp = [this](Point p) { mouseUp(p); };
}

OnScreenKeyboard::~OnScreenKeyboard() {
    // The panel is held by reference and can outlive this object, while its callbacks capture
    // this; they must go before the keyboard does.
    panel_.onMouseDown = nullptr;
    panel_.onMouseDragged = nullptr;
    panel_.onMouseUp = nullptr;
    if (attached_) panel_.destroy();
}

Rect OnScreenKeyboard::panelFrame(const Rect& display) {
    // The panel is centred along the bottom edge. On a display no wider than maxPanelWidth it
    // spans the full width, and its x is the display's own.
    const double width = std::min(display.width, maxPanelWidth);
    return {display.x + display.width / 2 - width / 2, display.maxY() - panelHeight, width, panelHeight};
}

std::vector<KeyView> OnScreenKeyboard::layoutKeys(const KeyRows& rows, double width, double height) {
    std::vector<KeyView> keys;
    if (rows.empty()) return keys;
    const double rowHeight = (height - 2 * margin) / static_cast<double>(rows.size());
    for (std::size_t u = 0; u < rows.size(); ++u) {
        // Each row gets its own unit, so all rows end at the right margin. Backspace, 1.5 of 11.5
        // units in the top row, takes about 13% of the width inside the margins.
        const double unit = (width - 2 * margin) / rowUnits(rows[u]);
        const double y = margin + static_cast<double>(u) * rowHeight;
        double x = margin;
        for (const KeySpec& spec : rows[u]) {
            KeyView& key = keys.emplace_back();
            key.spec = spec;
            key.frame = {x, y, spec.width * unit, rowHeight};
            x += spec.width * unit;
        }
    }
    return keys;
}

// ---- the panel ----------------------------------------------------------------------------------

void OnScreenKeyboard::attach(std::optional<Rect> display) {
    // Read before the old panel is destroyed, so that a keyboard that was showing shows again on
    // the new display. Hiding first also stops a running backspace repeat.
    const bool wasVisible = isVisible();
    if (wasVisible) hide();
    if (attached_) panel_.destroy();
    attached_ = false;
    keys_.clear();
    pressed_.reset();
    if (!display) return;
    frame_ = panelFrame(*display);
    panel_.create(frame_);
    attached_ = true;
    layout();
    if (wasVisible) show();
}

void OnScreenKeyboard::layout() {
    if (!attached_) return;
    keys_ = layoutKeys(symbols_ ? symbolRows() : letterRows(), frame_.width, frame_.height);
    // The index refers to the list just replaced; kept, it would point at an unrelated key.
    pressed_.reset();
    refresh();
}

void OnScreenKeyboard::refresh() {
    for (KeyView& key : keys_) {
        key.shifted = shift_;
        // Both shift keys of the letter layout light up, whichever was pressed.
        key.latched = shift_ && key.spec.action == KeyAction::shift;
    }
    redraw();
}

void OnScreenKeyboard::redraw() {
    if (attached_) panel_.draw(keys_);
}

void OnScreenKeyboard::show() {
    if (!attached_ || panel_.visible()) return;
    panel_.show();
    log("touch keyboard shown");
}

void OnScreenKeyboard::hide() {
    if (!attached_ || !panel_.visible()) return;
    // Otherwise a backspace held while the panel goes away would keep deleting until a release
    // arrived.
    repeat_.cancel();
    panel_.hide();
    log("touch keyboard hidden");
}

void OnScreenKeyboard::toggle() {
    if (!attached_) return;
    if (panel_.visible()) {
        hide();
    } else {
        show();
    }
}

// Here p is in global display points, like frame_; the mouse handlers take panel points, like the
// key frames.
bool OnScreenKeyboard::contains(Point p) const { return isVisible() && frame_.contains(p); }

// ---- the pointer on a key -----------------------------------------------------------------------

void OnScreenKeyboard::mouseDown(Point p) {
    const auto hit = std::find_if(keys_.begin(), keys_.end(), [&](const KeyView& key) { return key.frame.contains(p); });
    pressed_.reset();
    if (hit == keys_.end()) return;  // the margins between the keys and the edges
    pressed_ = static_cast<std::size_t>(hit - keys_.begin());
    hit->down = true;
    // A swipe leaves this flag set on its key, so each new press must clear it or the key would
    // stay dead.
    hit->swiped = false;
    hit->start = p;
    redraw();
    if (hit->spec.action == KeyAction::backspace) press(hit->spec);  // at once, so that it can repeat
}

void OnScreenKeyboard::mouseDragged(Point p) {
    if (!pressed_) return;
    KeyView& key = keys_[*pressed_];
    // pressed_ stays set after a swipe, so that mouseUp still finds the key and swallows the
    // release.
    if (key.swiped) return;
    // Panel points grow downwards: a finger moving down makes d positive.
    const double down = p.y - key.start.y;
    // The move must be longer than swipeDistance and steeper than 45 degrees: 30 points down with
    // 40 across is never a swipe.
    if (!(down > swipeDistance && down > std::abs(p.x - key.start.x))) return;
    key.swiped = true;
    key.down = false;
    redraw();
    // A swipe that began on backspace has already deleted once; this stops the repeat.
    release();
    swipeDown();
}

// The release point is ignored: a finger that slid onto another key without swiping still triggers
// the key it went down on.
void OnScreenKeyboard::mouseUp(Point) {
    if (!pressed_) return;
    KeyView& key = keys_[*pressed_];
    pressed_.reset();
    if (key.swiped) return;
    key.down = false;
    redraw();
    // The action may lay the keys out anew (the mode key): keep the key's own copy.
    const KeySpec spec = key.spec;
    // Backspace already acted in mouseDown; pressing it here would delete a second character.
    if (spec.action != KeyAction::backspace) press(spec);
    release();
}

// ---- what the keys do ---------------------------------------------------------------------------

void OnScreenKeyboard::press(const KeySpec& key) {
    switch (key.action) {
        case KeyAction::text:
            if (shift_) {
                poster_.type(upperCased(key.text));
                // Shift lasts for one text key; refresh then puts the lower-case labels back.
                // Space, enter, tab and the arrows leave it on.
                shift_ = false;
                refresh();
            } else {
                poster_.type(key.text);
            }
            return;
        case KeyAction::space:
            poster_.type(" ");
            return;
        case KeyAction::backspace:
            poster_.tapKey(keysym::backSpace);
            // The first deletion is immediate, the next come after the delay and then at the
            // interval. Both timers live in repeat_, so a single cancel stops whichever is
            // running.
            repeat_ = scheduler_.after(
                repeatDelaySeconds,
                [this] {
                    repeat_ = scheduler_.every(
                        repeatIntervalSeconds, [this] { poster_.tapKey(keysym::backSpace); }, alive_);
                },
                alive_);
            return;
        case KeyAction::enter:
            poster_.tapKey(keysym::returnKey);
            return;
        case KeyAction::tab:
            poster_.tapKey(keysym::tab);
            return;
        case KeyAction::left:
            poster_.tapKey(keysym::left);
            return;
        case KeyAction::right:
            poster_.tapKey(keysym::right);
            return;
        case KeyAction::shift:
            shift_ = !shift_;  // no caps lock: a second press turns it off
            refresh();
            return;
        case KeyAction::mode:
            symbols_ = !symbols_;
            // The symbol layout has no shift key, so a shift left on could not be turned off
            // there.
            shift_ = false;
            layout();
            return;
        case KeyAction::hide:
            hide();
            return;
    }
}

void OnScreenKeyboard::release() { repeat_.cancel(); }

void OnScreenKeyboard::swipeDown() { hide(); }

// ---- showing itself for a text input ------------------------------------------------------------

void OnScreenKeyboard::checkAfterTap(Point p) {
    if (contains(p)) return;  // taps on the keys never show or hide the keyboard
    if (const std::optional<std::int32_t> app = probes_.appUnder(p)) probes_.enableWebAccessibility(*app);
    // Finished timers are dropped here so the list does not grow with every tap. Pending ones
    // stay: quick taps each get their own check, and the last to run settles the outcome.
    std::erase_if(checks_, [](const Timer& check) { return !check.active(); });
    checks_.push_back(scheduler_.after(checkDelaySeconds, [this, p] { decideAfterTap(p); }, alive_));
}

void OnScreenKeyboard::decideAfterTap(Point p) {
    const std::optional<Rect> focused = probes_.focusedEditableFrame();
    const std::string box = !focused                       ? "none"
                            : Probes::isInfinite(*focused) ? "unknown size"
                                                           : frameText(*focused);
    log("keyboard check: tap " + pointText(p) + " text box " + box);
    if (!focused) {
        hide();
    } else if (Probes::isInfinite(*focused)) {
        // Without a usable frame the tap cannot be compared with the input, so having focus is
        // enough.
        show();
    } else {
        // The frame grows by focusSlop on every side: an input from x 100 to 300 accepts taps from
        // 100 - focusSlop to 300 + focusSlop. A tap farther away hides the keyboard even though
        // the input still has focus.
        const Rect near{focused->x - focusSlop, focused->y - focusSlop, focused->width + 2 * focusSlop,
                        focused->height + 2 * focusSlop};
        if (near.contains(p)) {
            show();
        } else {
            hide();
        }
    }
}

}  // namespace quorvia
