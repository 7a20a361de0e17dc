// The on-screen keyboard: a translucent panel of keys docked at the bottom of the touch screen's
// display, typing into whichever application has the keyboard focus, without taking it.
//
// Keys act on release (backspace on press, so that it can repeat); a press that slides down
// turns into a swipe that types nothing and hides the keyboard. After a tap elsewhere the shell
// calls checkAfterTap, which shows the keyboard when the tap gave a text input focus and hides it
// otherwise. Keys go out through the event poster as keysyms or text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "aids/KeyView.h"
#include "aids/KeyboardLayout.h"
#include "aids/KeyboardPanel.h"
#include "events/EventPoster.h"
#include "mapping/Geometry.h"
#include "probes/Probes.h"
#include "settings/Scheduler.h"

namespace quorvia {

class OnScreenKeyboard {
public:
    static constexpr double panelHeight = 300;     // points
    static constexpr double maxPanelWidth = 1240;  // points
    static constexpr double margin = 8;            // points between the keys and the panel's edges
    // A press becomes a swipe once the finger is this many points lower than where it landed
    // (and has moved down more than sideways).
    static constexpr double swipeDistance = 40;
    // Seconds between a tap and the focus check: the tapped application needs the time to move
    // its focus and tell the accessibility bus.
    static constexpr double checkDelaySeconds = 0.25;
    static constexpr double repeatDelaySeconds = 0.45;
    static constexpr double repeatIntervalSeconds = 0.07;
    // A tap this many points outside the focused text input's frame still counts as on it.
    static constexpr double focusSlop = 12;

    // All must outlive the keyboard.
    OnScreenKeyboard(Scheduler& scheduler, KeyboardPanel& panel, EventPoster& poster, Probes& probes);
    ~OnScreenKeyboard();
    OnScreenKeyboard(const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;

    // (Re)makes the panel at the bottom centre of a display (global points), or removes it with
    // none. A keyboard on screen before stays on screen.
    void attach(std::optional<Rect> display);

    bool isVisible() const { return attached_ && panel_.visible(); }
    void show();
    void hide();
    void toggle();
    // Whether p (global display points) lies on the keyboard on screen.
    bool contains(Point p) const;
    // Decides, checkDelaySeconds after a tap at p (global points), whether to show or hide.
    void checkAfterTap(Point p);

    // The panel as it is now, for views and tests.
    std::span<const KeyView> keys() const { return keys_; }
    std::optional<Rect> frame() const { return attached_ ? std::optional<Rect>(frame_) : std::nullopt; }
    bool shift() const { return shift_; }
    bool symbols() const { return symbols_; }

    // The panel's frame on a display (global points): as wide as the display up to
    // maxPanelWidth, centred, resting on its bottom edge.
    static Rect panelFrame(const Rect& display);
    // The key views of a layout in a panel of this size (panel points): rows of equal height
    // between the margins, keys in each row sharing its width by their units.
    static std::vector<KeyView> layoutKeys(const KeyRows& rows, double width, double height);

private:
    void layout();
    void refresh();
    void redraw();

    // The pointer on the panel: a press belongs to the key it landed on until it ends.
    void mouseDown(Point p);
    void mouseDragged(Point p);
    void mouseUp(Point p);

    // The key handlers.
    void press(const KeySpec& key);
    void release();
    void swipeDown();

    void decideAfterTap(Point p);

    Scheduler& scheduler_;
    KeyboardPanel& panel_;
    EventPoster& poster_;
    Probes& probes_;

    bool attached_ = false;
    Rect frame_;
    std::vector<KeyView> keys_;
    std::optional<std::size_t> pressed_;  // the key the current press landed on
    bool symbols_ = false;
    bool shift_ = false;
    Timer repeat_;
    std::vector<Timer> checks_;  // one per tap still waiting; each decides on its own
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvia
