/*
 * Posts pointer, wheel, key and text input through the wlroots virtual pointer and virtual
 * keyboard protocols. connect binds the globals, makes the keymap, creates both devices and sends
 * the keymap before handing the output out, so the send methods can rely on their objects. Input
 * calls ask ready() first, then go through the base class, which tracks what is held and calls
 * back into the send methods here. keymap_ picks the key for a keysym, state_ follows the keys
 * sent to work out the modifiers, and sendKeymap renews the state whenever the keymap changes.
 */
#include "platform/wayland/WlrootsEventOutput.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "events/CodePoints.h"
#include "platform/wayland/VirtualKeymap.h"
#include "platform/wayland/VirtualPointerUnits.h"
#include "settings/Log.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace quorvia {

namespace {

// Evdev's button codes (linux/input-event-codes.h): the protocol sends buttons as the kernel names them.
constexpr std::uint32_t buttonLeft = 0x110;
constexpr std::uint32_t buttonRight = 0x111;
constexpr std::uint32_t evdevOffset = 8;  // XKB keycodes are evdev codes plus 8
// Our keys are evdev codes below this; a key of the keymap beyond it is not typed.
constexpr std::uint32_t keyCodes = 512;

std::uint32_t buttonCode(MouseButton button) {
    return button == MouseButton::left ? buttonLeft : buttonRight;
}

// The requests' time stamps: milliseconds of one monotonic clock, wrapping as the protocol's do.
std::uint32_t now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace

const wl_registry_listener WlrootsEventOutput::registryListener{WlrootsEventOutput::onGlobal,
                                                                [](void*, wl_registry*, std::uint32_t) {}};

void WlrootsEventOutput::onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                                  std::uint32_t) {
    auto& output = *static_cast<WlrootsEventOutput*>(data);
    // Version 1 of each is all we send; later globals (outputs coming and going) are not ours.
    if (output.seat_ == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        output.seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (output.pointerManager_ == nullptr &&
               std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        output.pointerManager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (output.keyboardManager_ == nullptr &&
               std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        output.keyboardManager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

// An early return destroys the half-built output, which by then owns the display; the destructor
// skips objects still null, so a failing step needs no cleanup of its own.
std::unique_ptr<WlrootsEventOutput> WlrootsEventOutput::connect(Rect layout, std::string_view displayName) {
    wl_display* display = openDisplay(displayName);
    if (display == nullptr) return nullptr;  // logged
    std::unique_ptr<WlrootsEventOutput> output(new WlrootsEventOutput(display, layout));
    // The only waits: the globals once, then whether the compositor accepted our devices.
    if (!output->readGlobals(output->registry_, registryListener, output.get())) return nullptr;  // logged

    const char* lacking = output->pointerManager_ == nullptr    ? "virtual pointer (zwlr_virtual_pointer_manager_v1)"
                          : output->keyboardManager_ == nullptr ? "virtual keyboard (zwp_virtual_keyboard_manager_v1)"
                          : output->seat_ == nullptr            ? "seat"
                                                                : nullptr;
    if (lacking != nullptr) {
        log(std::string("the Wayland compositor offers no ") + lacking + "; wlroots output is off");
        return nullptr;
    }
    output->keymap_ = VirtualKeymap::create();
    if (output->keymap_ == nullptr) return nullptr;  // logged
    // Looked up once: a pinch sends Control with every step. The US layout has both.
    const std::optional<VirtualKeymap::Stroke> control = output->keymap_->find(XKB_KEY_Control_L);
    const std::optional<VirtualKeymap::Stroke> shift = output->keymap_->find(XKB_KEY_Shift_L);
    if (!control || !shift) {
        log("cannot make a keymap for the virtual keyboard (no Control or Shift key)");
        return nullptr;
    }
    output->controlKey_ = control->key;
    output->shiftKey_ = shift->key;

    output->pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(output->pointerManager_, output->seat_);
    output->keyboard_ =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(output->keyboardManager_, output->seat_);
    // The keymap goes first because a virtual keyboard may not send keys without one; the
    // roundtrip then makes the compositor answer everything queued, so a refusal of either device
    // shows up here as a display error.
    if (!output->sendKeymap()) return nullptr;  // logged
    if (wl_display_roundtrip(display) < 0 || wl_display_get_error(display) != 0) {
        log("the Wayland compositor refused our virtual pointer and keyboard (" +
            std::string(std::strerror(wl_display_get_error(display))) + "); wlroots output is off");
        // Marks the connection lost, so the destructor's letGo() returns false and the objects are
        // dropped without sending requests.
        output->abandon();
        return nullptr;
    }
    return output;
}

WlrootsEventOutput::WlrootsEventOutput(wl_display* display, Rect layout)
    : WaylandInputOutput(display, layout, keyCodes) {}

// letGo() comes first because its releases still need pointer_, keyboard_ and state_; the proxies
// go next, before the base class disconnects the display they belong to.
WlrootsEventOutput::~WlrootsEventOutput() {
    const bool talking = letGo();
    // Requests only while they can be queued; otherwise the objects are forgotten on our side.
    const auto forget = [](void* proxy) { wl_proxy_destroy(static_cast<wl_proxy*>(proxy)); };
    if (pointer_ != nullptr) talking ? zwlr_virtual_pointer_v1_destroy(pointer_) : forget(pointer_);
    if (keyboard_ != nullptr) talking ? zwp_virtual_keyboard_v1_destroy(keyboard_) : forget(keyboard_);
    if (pointerManager_ != nullptr) {
        talking ? zwlr_virtual_pointer_manager_v1_destroy(pointerManager_) : forget(pointerManager_);
    }
    if (keyboardManager_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(keyboardManager_);  // no request
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (state_ != nullptr) xkb_state_unref(state_);
    // Then the connection settles and closes.
}

// Passes the keymap text to the compositor in an anonymous file and rebuilds state_ to match. It
// needs keyboard_, and must run again each time keymap_ is remade. When the file cannot be written
// it returns false and the old state stays.
bool WlrootsEventOutput::sendKeymap() {
    const std::string& text = keymap_->text();
    const int fd = ::memfd_create("quorvia-keymap", MFD_CLOEXEC);
    bool written = fd >= 0;
    for (std::size_t done = 0; written && done <= text.size();) {  // with the final NUL, as the compositor reads it
        // A write may take only part, so done moves on by what was taken: for a text of 100 bytes
        // the loop ends at 101, NUL included.
        const ssize_t n = ::write(fd, text.c_str() + done, text.size() + 1 - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    if (!written) {
        log("cannot hand the virtual keyboard its keymap (" + std::string(std::strerror(errno)) + ")");
        if (fd >= 0) ::close(fd);
        return false;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(text.size() + 1));
    ::close(fd);  // the request took a copy
    // A new keymap, a new state, holding what our keys still hold.
    if (state_ != nullptr) xkb_state_unref(state_);
    state_ = xkb_state_new(keymap_->keymap());
    // A fresh state has no key down. Without this replay, a Control held across the change would
    // be missing from the next modifiers request, though its key is still down. Left Shift, evdev
    // 42, goes in as 50.
    for (std::uint32_t key = 0; key < keyCodes; ++key) {
        if (keyHeld(key)) xkb_state_update_key(state_, key + evdevOffset, XKB_KEY_DOWN);
    }
    return state_ != nullptr;
}

// ---- requests ---------------------------------------------------------------------------------

void WlrootsEventOutput::sendMotion(Point p) {
    const AbsolutePosition at = absolutePosition(p, layout());
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, now(), at.x, at.y, at.xExtent, at.yExtent);
    zwlr_virtual_pointer_v1_frame(pointer_);
}

void WlrootsEventOutput::sendButton(MouseButton which, bool down) {
    zwlr_virtual_pointer_v1_button(pointer_, now(), buttonCode(which),
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
}

// One frame from a wheel: its source first, as the compositor forgets it with every frame.
void WlrootsEventOutput::sendAxes(const WheelTurn& turn) {
    const WheelAxes wheel = wheelAxes(turn);
    // Leaves before the source is sent, so a turn without clicks makes no empty frame.
    if (!wheel.vertical.any() && !wheel.horizontal.any()) return;
    const std::uint32_t time = now();
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
    for (const auto& [axis, part] : {std::pair{WL_POINTER_AXIS_VERTICAL_SCROLL, wheel.vertical},
                                     std::pair{WL_POINTER_AXIS_HORIZONTAL_SCROLL, wheel.horizontal}}) {
        if (part.clicks != 0) {
            // One click down is 7.5 with 1 click; Wayland's fixed numbers have 8 fraction bits, so
            // 7.5 goes out exactly, as 1920.
            zwlr_virtual_pointer_v1_axis_discrete(pointer_, time, axis, wl_fixed_from_double(part.value), part.clicks);
        }
    }
    zwlr_virtual_pointer_v1_frame(pointer_);
}

// Queues the key and keeps state_ in step with it, so it must see each press and release exactly
// once; keyEvent() in the base class ensures that by dropping repeats.
void WlrootsEventOutput::sendKey(std::uint16_t code, bool down) {
    zwp_virtual_keyboard_v1_key(keyboard_, now(), code,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // The compositor takes the modifiers from us, not from the keys.
    const xkb_state_component changed =
        xkb_state_update_key(state_, code + evdevOffset, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    // A plain letter changes neither modifiers nor layout and stops here; pressing or releasing
    // Shift goes on to send the new set.
    if ((changed & (XKB_STATE_MODS_EFFECTIVE | XKB_STATE_LAYOUT_EFFECTIVE)) == 0) return;
    zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
}

// ---- zoom and keys -----------------------------------------------------------------------------

void WlrootsEventOutput::zoom(std::int32_t detents, Point at) {
    if (!ready()) return;
    motion(at);
    // Control goes down and up around each batch, so no modifier outlives the call.
    keyEvent(controlKey_, true);
    sendAxes(WheelTurn{detents, 0, detents * WheelDetents::unitsPerDetent, 0});
    keyEvent(controlKey_, false);
    flush();
}

// Looks up the whole chord before sending any of it, so a missing key skips the shortcut rather
// than leaving it half pressed. A release goes on even when nothing can be queued, because
// keysEvent() then notes the held keys for release later; a press is dropped.
void WlrootsEventOutput::shortcut(const Shortcut& shortcut, bool down) {
    const bool canSend = ready();
    if (!canSend && down) return;
    std::array<std::uint32_t, std::tuple_size_v<decltype(KeyChord::keysyms)>> keys{};
    const std::size_t count = std::min<std::size_t>(shortcut.keys.count, keys.size());
    for (std::size_t i = 0; i < count; ++i) {
        // find() rather than strokeFor(), so a shortcut never remakes the keymap. Only the key is
        // taken from the stroke: Shift goes down only if the chord lists it.
        const std::optional<VirtualKeymap::Stroke> stroke = keymap_->find(shortcut.keys.keysyms[i]);
        if (!stroke) {
            if (down && !std::exchange(missingKeyLogged_, true)) {
                log("the virtual keyboard has no key for " + std::string(shortcut.name) + "; the shortcut is skipped");
            }
            return;
        }
        keys[i] = stroke->key;
    }
    keysEvent(std::span(keys.data(), count), down, canSend);
}

// Handled as a chord of one, with the rules of shortcut(): a press is dropped while the compositor
// is behind, a release is deferred.
void WlrootsEventOutput::key(std::uint32_t keysym, bool down) {
    const bool canSend = ready();
    if (!canSend && down) return;
    const std::optional<VirtualKeymap::Stroke> stroke = keymap_->find(keysym);
    if (!stroke) {
        if (down && !std::exchange(missingKeyLogged_, true))
            log("the virtual keyboard has no key for a key it was asked to type");
        return;
    }
    keysEvent(std::span(&stroke->key, 1), down, canSend);
}

void WlrootsEventOutput::text(std::string_view utf8) {
    if (!ready()) return;
    // A character at a time, flushed, so that long text never outgrows the client's buffer.
    forEachCodePoint(utf8, [this](char32_t cp) {
        // The flush after the previous character may have found the socket full; characters met
        // while it stays so are dropped, not kept for later.
        if (!ready()) return;
        typeCharacter(cp);
        flush();
    });
}

// Types one character as a full press and release, so no key stays down after it. For 'A' the
// order is Shift down, key down, key up, Shift up; for 'a' only the key moves. A character the
// layout lacks goes through a spare key.
void WlrootsEventOutput::typeCharacter(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return;  // control characters have keys of their own
    const std::uint32_t keysym = xkb_utf32_to_keysym(cp);
    if (keysym == XKB_KEY_NoSymbol) return;
    bool changed = false;
    const std::optional<VirtualKeymap::Stroke> stroke = keymap_->strokeFor(keysym, changed);
    if (!stroke) return;  // logged
    // The new keymap has to reach the compositor before the key, which it would otherwise read by
    // the old one; if that fails, the character is skipped.
    if (changed && !sendKeymap()) return;
    if (stroke->shift) keyEvent(shiftKey_, true);
    keyEvent(stroke->key, true);
    keyEvent(stroke->key, false);
    if (stroke->shift) keyEvent(shiftKey_, false);
}

}  // namespace quorvia
