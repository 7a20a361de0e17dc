// The event-output port on wlroots compositors (sway, labwc, wayfire, Hyprland, river): a virtual
// pointer (zwlr_virtual_pointer_v1) and a virtual keyboard (zwp_virtual_keyboard_v1) on a
// Wayland connection of the output's own.
//
// The pointer moves absolutely over the output layout's extent, presses buttons by evdev code and
// turns the wheel (whole clicks with their axis values, from a wheel source), a frame per
// operation, by the rules of WheelOutput. The keyboard types through a keymap of its own
// (VirtualKeymap): keys by keysym, text outside the layout through spare keys, and the modifiers'
// state, which the compositor takes from the client rather than from the keys.
//
// Requests are flushed, never waited for, so posting never blocks on the compositor. Events the
// compositor sends us (new outputs, errors) are read without waiting as we go. When the
// connection is lost the output says so once and drops everything from then on. Only its end
// waits, briefly, so the compositor reads the releases before the connection closes.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "events/WheelOutput.h"
#include "mapping/Geometry.h"

struct wl_display;
struct wl_registry;
struct wl_registry_listener;
struct wl_seat;
struct xkb_state;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace quorvia {

class VirtualKeymap;

class WlrootsEventOutput final : public WheelOutput {
public:
    // Connects to `displayName` (a socket name or path; WAYLAND_DISPLAY's when empty) with the
    // output layout's extent in points. Nothing, with one log line, when there is no compositor,
    // it lacks either protocol, or the keymap cannot be made.
    static std::unique_ptr<WlrootsEventOutput> connect(Rect layout, std::string_view displayName = {});
    // Lets go of every button and key it holds, then closes the connection.
    ~WlrootsEventOutput() override;
    WlrootsEventOutput(const WlrootsEventOutput&) = delete;
    WlrootsEventOutput& operator=(const WlrootsEventOutput&) = delete;

    void move(Point p) override;
    // The compositor counts clicks itself from time and place: `clicks` is not sent.
    void press(MouseButton button, Point p, int clicks) override;
    void release(MouseButton button, Point p, int clicks) override;
    void drag(Point p, int clicks) override;
    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    void text(std::string_view utf8) override;

    // The displays changed: positions are taken over the new layout. A button held down goes up
    // first, as the point it was pressed at may be gone.
    void setLayout(Rect layout);

    // Where the pointer was last sent: a Wayland client cannot ask the compositor.
    std::optional<Point> lastPoint() const { return lastPoint_; }
    // False once the compositor has gone: everything is dropped.
    bool connected() const { return !lost_; }

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static const wl_registry_listener registryListener;

    WlrootsEventOutput(wl_display* display, Rect layout);

    // The pointer goes to the step's point first: the compositor scrolls the surface under it.
    void wheel(const ScrollStep& step, const WheelTurn& turn) override;
    void zoom(std::int32_t detents, Point at) override;

    void motion(Point p);
    void button(MouseButton which, bool down);
    void axes(const WheelTurn& turn);
    void keyEvent(std::uint32_t key, bool down);
    void typeCharacter(char32_t cp);
    bool sendKeymap();
    void releaseHeld();
    // Sends what is queued and reads what came in, without waiting; notices a lost connection.
    void flush();
    // How long the output's end waits for the compositor, at most.
    static constexpr std::chrono::milliseconds settleLimit{500};
    // Whether a request may be queued now: connected, and the compositor not behind.
    bool ready();
    void deferKeyRelease(std::uint32_t key);

    wl_display* display_;
    Rect layout_;
    std::optional<Point> lastPoint_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::unique_ptr<VirtualKeymap> keymap_;
    xkb_state* state_ = nullptr;    // the modifiers our keys hold, as the compositor is told them
    std::uint32_t controlKey_ = 0;  // evdev codes in our keymap
    std::uint32_t shiftKey_ = 0;

    std::bitset<2> buttonsHeld_;
    std::bitset<512> keysHeld_;       // by evdev code
    std::bitset<2> deferredButtons_;  // releases waiting for the compositor to catch up
    std::bitset<512> deferredKeys_;
    bool lost_ = false;
    bool congested_ = false;
    bool congestionLogged_ = false;
    bool missingKeyLogged_ = false;
};

}  // namespace quorvia
