#include "platform/wayland/KwinFakeInputEventOutput.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "events/CodePoints.h"
#include "events/EvdevKeys.h"
#include "fake-input-client-protocol.h"
#include "platform/wayland/VirtualPointerUnits.h"
#include "platform/wayland/WaylandRequests.h"
#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Evdev's button codes (linux/input-event-codes.h): the protocol sends buttons as the kernel names them.
constexpr std::uint32_t buttonLeft = 0x110;
constexpr std::uint32_t buttonRight = 0x111;
// The interface's versions that matter to us: absolute motion came with 3, keys with 4.
constexpr std::uint32_t absoluteVersion = 3;
constexpr std::uint32_t keysVersion = 4;
// The pointer's and the keys' states, as wl_pointer and wl_keyboard have them.
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;

std::uint32_t buttonCode(MouseButton button) {
    return button == MouseButton::left ? buttonLeft : buttonRight;
}
std::size_t buttonIndex(MouseButton button) {
    return button == MouseButton::left ? 0 : 1;
}

std::string hex(std::uint32_t value) {
    std::array<char, 8> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return std::string(digits.data(), end);
}

// One side of a point in the protocol's fixed-point units, pinned to [origin, origin + size): the
// compositor puts a pointer outside every output back on one, not necessarily where we meant.
wl_fixed_t along(double point, double origin, double size) {
    const double end = origin + (size > 0 ? size : 0);
    const wl_fixed_t first = wl_fixed_from_double(origin);
    const wl_fixed_t last = std::max(first, wl_fixed_from_double(end) - 1);
    if (!std::isfinite(point)) return first;
    return std::clamp(wl_fixed_from_double(std::clamp(point, origin, end)), first, last);
}

}  // namespace

const wl_registry_listener KwinFakeInputEventOutput::registryListener{KwinFakeInputEventOutput::onGlobal,
                                                                      [](void*, wl_registry*, std::uint32_t) {}};

void KwinFakeInputEventOutput::onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                                        std::uint32_t version) {
    auto& output = *static_cast<KwinFakeInputEventOutput*>(data);
    if (output.fakeInput_ != nullptr || std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0) return;
    output.version_ = std::min(version, keysVersion);
    if (output.version_ < absoluteVersion) return;  // said by connect()
    output.fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, output.version_));
}

std::unique_ptr<KwinFakeInputEventOutput> KwinFakeInputEventOutput::connect(Rect layout, std::string_view displayName) {
    const std::string name(displayName);
    wl_display* display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) {
        log("cannot connect to the Wayland compositor (" + std::string(std::strerror(errno)) + ")");
        return nullptr;
    }
    std::unique_ptr<KwinFakeInputEventOutput> output(new KwinFakeInputEventOutput(display, layout));
    // The only waits: the globals once, then whether the compositor took our word.
    output->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(output->registry_, &registryListener, output.get());
    if (wl_display_roundtrip(display) < 0) {
        log("lost the Wayland compositor while asking what it offers (" +
            std::string(std::strerror(wl_display_get_error(display))) + ")");
        output->lost_ = true;
        return nullptr;
    }
    if (output->fakeInput_ == nullptr) {
        log(output->version_ == 0
                ? "the Wayland compositor offers us no fake input (org_kde_kwin_fake_input); Plasma output is off"
                : "the Wayland compositor's fake input has no absolute motion (version " +
                      std::to_string(output->version_) + "); Plasma output is off");
        return nullptr;
    }
    org_kde_kwin_fake_input_authenticate(output->fakeInput_, Brand::name().c_str(),
                                         "posts the touch screen's taps, scrolls and keys");
    if (wl_display_roundtrip(display) < 0 || wl_display_get_error(display) != 0) {
        log("the Wayland compositor refused our fake input (" +
            std::string(std::strerror(wl_display_get_error(display))) + "); Plasma output is off");
        output->lost_ = true;
        return nullptr;
    }
    return output;
}

KwinFakeInputEventOutput::KwinFakeInputEventOutput(wl_display* display, Rect layout)
    : WheelOutput("rotation has no Wayland pointer event; rotate gestures are skipped"),
      display_(display),
      layout_(layout) {}

KwinFakeInputEventOutput::~KwinFakeInputEventOutput() {
    const auto deadline = std::chrono::steady_clock::now() + settleLimit;
    // A compositor that is behind gets a moment to catch up, so that our releases can go out.
    while (!lost_ && !ready()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd writable{wl_display_get_fd(display_), POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&writable, 1, static_cast<int>(left.count())) <= 0) break;
    }
    const bool talking = !lost_ && !congested_;
    if (talking) releaseHeld();
    // The interface has no request of its own for its end: the compositor forgets it with us.
    if (fakeInput_ != nullptr) org_kde_kwin_fake_input_destroy(fakeInput_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (talking) settle(display_, deadline);
    wl_display_disconnect(display_);
}

// ---- the connection ---------------------------------------------------------------------------

void KwinFakeInputEventOutput::flush() {
    if (lost_) return;
    int error = 0;
    const Delivery delivery = deliver(display_, error);
    if (delivery == Delivery::behind && !std::exchange(congested_, true) && !std::exchange(congestionLogged_, true)) {
        log("the Wayland compositor is not keeping up; events are dropped until it does");
    }
    if (delivery != Delivery::lost) return;
    lost_ = true;
    // The compositor lets go of what a client held when the client goes.
    buttonsHeld_.reset();
    keysHeld_.reset();
    log("lost the connection to the Wayland compositor (" + std::string(std::strerror(error)) +
        "); events are dropped from now on");
}

// The client library ends the connection when a request finds its buffer full, so while the
// compositor is behind nothing is queued: a press is dropped (its release then has nothing to
// let go), a release waits in deferredButtons_ or deferredKeys_ until the compositor has caught up.
bool KwinFakeInputEventOutput::ready() {
    if (lost_) return false;
    if (!congested_) return true;
    if (wl_display_flush(display_) < 0) {
        if (errno == EAGAIN) return false;
        flush();  // says why it is lost
        return false;
    }
    congested_ = false;
    for (const MouseButton which : {MouseButton::left, MouseButton::right}) {
        if (deferredButtons_.test(buttonIndex(which))) button(which, false);
    }
    for (std::size_t code = deferredKeys_.size(); code > 0; --code) {
        if (deferredKeys_.test(code - 1)) keyEvent(static_cast<std::uint16_t>(code - 1), false);
    }
    deferredButtons_.reset();
    deferredKeys_.reset();
    flush();
    return !lost_ && !congested_;
}

// ---- pointer ----------------------------------------------------------------------------------

void KwinFakeInputEventOutput::motion(Point p) {
    lastPoint_ = p;
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, along(p.x, layout_.x, layout_.width),
                                                    along(p.y, layout_.y, layout_.height));
}

void KwinFakeInputEventOutput::button(MouseButton which, bool down) {
    if (buttonsHeld_.test(buttonIndex(which)) == down) return;  // pairs only
    org_kde_kwin_fake_input_button(fakeInput_, buttonCode(which), down ? pressed : released);
    buttonsHeld_.set(buttonIndex(which), down);
}

void KwinFakeInputEventOutput::move(Point p) {
    if (!ready()) return;
    motion(p);
    flush();
}

void KwinFakeInputEventOutput::press(MouseButton which, Point p, int) {
    if (!ready()) return;
    motion(p);
    button(which, true);
    flush();
}

void KwinFakeInputEventOutput::release(MouseButton which, Point p, int) {
    if (!ready()) {
        deferredButtons_.set(buttonIndex(which), buttonsHeld_.test(buttonIndex(which)));
        return;
    }
    motion(p);
    button(which, false);
    flush();
}

void KwinFakeInputEventOutput::drag(Point p, int) {
    if (!ready()) return;
    motion(p);
    flush();
}

void KwinFakeInputEventOutput::setLayout(Rect layout) {
    if (layout == layout_) return;
    layout_ = layout;
    if (!buttonsHeld_.any()) return;
    if (!ready()) {
        deferredButtons_ |= buttonsHeld_;
        return;
    }
    for (const MouseButton which : {MouseButton::left, MouseButton::right}) button(which, false);
    flush();
}

// ---- wheel ------------------------------------------------------------------------------------

// The interface has neither wheel clicks nor a source: the compositor takes the values as a
// smooth scroll, so a turn below a click scrolls too.
void KwinFakeInputEventOutput::axes(const WheelTurn& turn) {
    const WheelAxes wheel = wheelAxes(turn);
    if (wheel.vertical.value != 0) {
        org_kde_kwin_fake_input_axis(fakeInput_, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                     wl_fixed_from_double(wheel.vertical.value));
    }
    if (wheel.horizontal.value != 0) {
        org_kde_kwin_fake_input_axis(fakeInput_, WL_POINTER_AXIS_HORIZONTAL_SCROLL,
                                     wl_fixed_from_double(wheel.horizontal.value));
    }
}

void KwinFakeInputEventOutput::wheel(const ScrollStep& step, const WheelTurn& turn) {
    if (turn == WheelTurn{} || !ready()) return;
    motion(step.at);
    axes(turn);
    flush();
}

void KwinFakeInputEventOutput::zoom(std::int32_t detents, Point at) {
    if (!ready() || !hasKeys()) return;
    const std::optional<std::uint16_t> control = evdevKey(0xffe3);  // Control_L
    motion(at);
    // Control goes down and up around each batch, so no modifier outlives the call.
    keyEvent(*control, true);
    axes(WheelTurn{detents, 0, detents * WheelDetents::unitsPerDetent, 0});
    keyEvent(*control, false);
    flush();
}

// ---- keys -------------------------------------------------------------------------------------

bool KwinFakeInputEventOutput::hasKeys() {
    if (version_ >= keysVersion) return true;
    if (!std::exchange(noKeysLogged_, true)) {
        log("the Wayland compositor's fake input has no keys (version " + std::to_string(version_) +
            "); shortcuts, keys, text and zoom are skipped");
    }
    return false;
}

void KwinFakeInputEventOutput::keyEvent(std::uint16_t code, bool down) {
    if (code >= keysHeld_.size() || keysHeld_.test(code) == down) return;  // pairs only
    org_kde_kwin_fake_input_keyboard_key(fakeInput_, code, down ? pressed : released);
    keysHeld_.set(code, down);
}

void KwinFakeInputEventOutput::deferKeyRelease(std::uint16_t code) {
    if (code < keysHeld_.size() && keysHeld_.test(code)) deferredKeys_.set(code);
}

void KwinFakeInputEventOutput::shortcut(const Shortcut& shortcut, bool down) {
    const bool canSend = ready();
    if ((!canSend && down) || !hasKeys()) return;
    const KeyChord& chord = shortcut.keys;
    std::array<std::uint16_t, std::tuple_size_v<decltype(chord.keysyms)>> codes{};
    const std::size_t count = std::min<std::size_t>(chord.count, codes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::uint16_t> code = evdevKey(chord.keysyms[i]);
        if (!code) {
            if (down && !std::exchange(unknownKeyLogged_, true)) {
                log("no evdev key for keysym 0x" + hex(chord.keysyms[i]) + "; shortcut " + std::string(shortcut.name) +
                    " skipped");
            }
            return;
        }
        codes[i] = *code;
    }
    if (!canSend) {
        for (std::size_t i = 0; i < count; ++i) deferKeyRelease(codes[i]);
        return;
    }
    // Modifiers first on the way down, last on the way up.
    if (down) {
        for (std::size_t i = 0; i < count; ++i) keyEvent(codes[i], true);
    } else {
        for (std::size_t i = count; i > 0; --i) keyEvent(codes[i - 1], false);
    }
    flush();
}

void KwinFakeInputEventOutput::key(std::uint32_t keysym, bool down) {
    const bool canSend = ready();
    if ((!canSend && down) || !hasKeys()) return;
    const std::optional<std::uint16_t> code = evdevKey(keysym);
    if (!code) {
        if (down && !std::exchange(unknownKeyLogged_, true)) {
            log("no evdev key for keysym 0x" + hex(keysym) + "; the key is skipped");
        }
        return;
    }
    if (!canSend) {
        deferKeyRelease(*code);
        return;
    }
    keyEvent(*code, down);
    flush();
}

void KwinFakeInputEventOutput::text(std::string_view utf8) {
    if (!ready() || !hasKeys()) return;
    const std::uint16_t shift = *evdevKey(0xffe1);  // Shift_L
    // A character at a time, flushed, so that long text never outgrows the client's buffer.
    forEachCodePoint(utf8, [&](char32_t cp) {
        if (!ready()) return;
        const std::optional<std::uint16_t> code = cp < 0x80 ? evdevKey(cp) : std::nullopt;
        if (!code) {
            if (!std::exchange(untypableLogged_, true)) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
                log(std::string("the virtual keyboard cannot type ") + name + "; such characters are skipped");
            }
            return;
        }
        const bool upper = evdevNeedsShift(cp);
        if (upper) keyEvent(shift, true);
        keyEvent(*code, true);
        keyEvent(*code, false);
        if (upper) keyEvent(shift, false);
        flush();
    });
}

void KwinFakeInputEventOutput::releaseHeld() {
    for (const MouseButton which : {MouseButton::left, MouseButton::right}) button(which, false);
    for (std::size_t code = keysHeld_.size(); code > 0; --code) {
        if (keysHeld_.test(code - 1)) keyEvent(static_cast<std::uint16_t>(code - 1), false);
    }
    flush();
}

}  // namespace quorvia
