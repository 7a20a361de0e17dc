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

#include <cstdint>
#include <memory>
#include <string_view>

#include "mapping/Geometry.h"
#include "platform/wayland/WaylandInputOutput.h"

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

class WlrootsEventOutput final : public WaylandInputOutput {
public:
    // Connects to `displayName` (a socket name or path; WAYLAND_DISPLAY's when empty) with the
    // output layout's extent in points. Nothing, with one log line, when there is no compositor,
    // it lacks either protocol, or the keymap cannot be made.
    static std::unique_ptr<WlrootsEventOutput> connect(Rect layout, std::string_view displayName = {});
    // Lets go of every button and key it holds, then closes the connection.
    ~WlrootsEventOutput() override;
    WlrootsEventOutput(const WlrootsEventOutput&) = delete;
    WlrootsEventOutput& operator=(const WlrootsEventOutput&) = delete;

    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    void text(std::string_view utf8) override;

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static const wl_registry_listener registryListener;

    WlrootsEventOutput(wl_display* display, Rect layout);

    void zoom(std::int32_t detents, Point at) override;

    // A frame with each pointer request, as the compositor applies them at frames.
    void sendMotion(Point p) override;
    void sendButton(MouseButton which, bool down) override;
    void sendKey(std::uint16_t code, bool down) override;
    void sendAxes(const WheelTurn& turn) override;
    void typeCharacter(char32_t cp);
    bool sendKeymap();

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
    bool missingKeyLogged_ = false;
};

}  // namespace quorvia
