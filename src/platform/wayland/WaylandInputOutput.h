// What the Wayland event outputs share, whatever protocol posts their input: the connection of
// their own, the pointer's moves, presses and wheel turns, the buttons and keys held, and the
// handling of a compositor that falls behind or goes away. Each output only sends the raw
// requests (motion, button, key, axes) and chooses how keys, text, zoom and shortcuts are typed.
//
// Requests are flushed, never waited for, so posting never blocks on the compositor. When the
// connection is lost the output says so once and drops everything from then on. Only its end
// waits, briefly, so the compositor reads the releases before the connection closes.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "events/WheelOutput.h"
#include "mapping/Geometry.h"

struct wl_display;
struct wl_registry;
struct wl_registry_listener;

namespace quorvia {

class WaylandInputOutput : public WheelOutput {
public:
    // Closes the connection; the output's own end has let go first (letGo()).
    ~WaylandInputOutput() override;
    WaylandInputOutput(const WaylandInputOutput&) = delete;
    WaylandInputOutput& operator=(const WaylandInputOutput&) = delete;

    void move(Point p) final;
    // The compositor counts clicks itself from time and place: `clicks` is not sent.
    void press(MouseButton button, Point p, int clicks) final;
    void release(MouseButton button, Point p, int clicks) final;
    void drag(Point p, int clicks) final;

    // The displays changed: positions are taken over the new layout. A button held down goes up
    // first, as the point it was pressed at may be gone.
    void setLayout(Rect layout);

    // Where the pointer was last sent: a Wayland client cannot ask the compositor.
    std::optional<Point> lastPoint() const { return lastPoint_; }
    // False once the compositor has gone: everything is dropped.
    bool connected() const { return !lost_; }

protected:
    // Key codes at or above `keyCodes` are never sent.
    WaylandInputOutput(wl_display* display, Rect layout, std::size_t keyCodes);

    // A connection to `displayName` (a socket name or path; WAYLAND_DISPLAY's when empty); null,
    // with one log line, when there is no compositor.
    static wl_display* openDisplay(std::string_view displayName);
    // Asks the compositor once for what it offers, which `listener` takes in for `data`: one of
    // the output's two waits. False, with one log line, when the connection is lost meanwhile.
    bool readGlobals(wl_registry*& registry, const wl_registry_listener& listener, void* data);

    wl_display* display() const { return display_; }
    Rect layout() const { return layout_; }

    // The connection failed while it was being set up: nothing more is sent, and nothing said.
    void abandon() { lost_ = true; }
    // The first step of an output's end, while its requests still reach its own class: a
    // compositor that is behind gets a moment to catch up, then what is held is let go. True when
    // requests may still be queued (to end the protocol's objects); false when they must only be
    // forgotten on our side.
    bool letGo();

    // Whether a request may be queued now: connected, and the compositor not behind.
    bool ready();
    // Sends what is queued and reads what came in, without waiting; notices a lost connection.
    void flush();

    // Pointer and keys, pairs only: a button or key is never pressed twice or let go unheld.
    void motion(Point p);
    void button(MouseButton which, bool down);
    void keyEvent(std::uint32_t code, bool down);
    bool keyHeld(std::uint32_t code) const { return code < keyCodes_ && keysHeld_.test(code); }
    // A release that cannot be sent now (ready() false) goes out once the compositor caught up.
    void deferKeyRelease(std::uint32_t code);
    // A chord's keys (evdev codes), modifiers first on the way down, last on the way up; `canSend`
    // is what ready() said before the keys were looked up.
    void keysEvent(std::span<const std::uint32_t> codes, bool down, bool canSend);

private:
    // The protocol's requests, queued and not flushed: the pointer to `p` in the current layout,
    // a button, a key by evdev code, the wheel's axes.
    virtual void sendMotion(Point p) = 0;
    virtual void sendButton(MouseButton which, bool down) = 0;
    virtual void sendKey(std::uint16_t code, bool down) = 0;
    virtual void sendAxes(const WheelTurn& turn) = 0;

    // The pointer goes to the step's point first: the compositor scrolls the surface under it.
    void wheel(const ScrollStep& step, const WheelTurn& turn) final;
    void releaseHeld();

    // How long the output's end waits for the compositor, at most.
    static constexpr std::chrono::milliseconds settleLimit{500};
    static constexpr std::size_t maxKeyCodes = 768;  // the kernel's KEY_CNT

    wl_display* display_;
    Rect layout_;
    std::size_t keyCodes_;
    std::optional<Point> lastPoint_;
    std::bitset<2> buttonsHeld_;
    std::bitset<maxKeyCodes> keysHeld_;  // by evdev code
    std::bitset<2> deferredButtons_;     // releases waiting for the compositor to catch up
    std::bitset<maxKeyCodes> deferredKeys_;
    bool lost_ = false;
    bool congested_ = false;
    bool congestionLogged_ = false;
    // Set by letGo(): whether the end may still talk to the compositor, and until when.
    bool talking_ = false;
    std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace quorvia
