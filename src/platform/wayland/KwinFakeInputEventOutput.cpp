#include "platform/wayland/KwinFakeInputEventOutput.h"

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
constexpr std::size_t keyCodes = 768;  // evdev codes, below the kernel's KEY_CNT

std::uint32_t buttonCode(MouseButton button) {
    return button == MouseButton::left ? buttonLeft : buttonRight;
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
    wl_display* display = openDisplay(displayName);
    if (display == nullptr) return nullptr;  // logged
    std::unique_ptr<KwinFakeInputEventOutput> output(new KwinFakeInputEventOutput(display, layout));
    // The only waits: the globals once, then whether the compositor took our word.
    if (!output->readGlobals(output->registry_, registryListener, output.get())) return nullptr;  // logged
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
        output->abandon();
        return nullptr;
    }
    return output;
}

KwinFakeInputEventOutput::KwinFakeInputEventOutput(wl_display* display, Rect layout)
    : WaylandInputOutput(display, layout, keyCodes) {}

KwinFakeInputEventOutput::~KwinFakeInputEventOutput() {
    letGo();
    // The interface has no request of its own for its end: the compositor forgets it with us.
    if (fakeInput_ != nullptr) org_kde_kwin_fake_input_destroy(fakeInput_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    // Then the connection settles and closes.
}

// ---- requests ---------------------------------------------------------------------------------

void KwinFakeInputEventOutput::sendMotion(Point p) {
    const Rect bounds = layout();
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, along(p.x, bounds.x, bounds.width),
                                                    along(p.y, bounds.y, bounds.height));
}

void KwinFakeInputEventOutput::sendButton(MouseButton which, bool down) {
    org_kde_kwin_fake_input_button(fakeInput_, buttonCode(which), down ? pressed : released);
}

// The interface has neither wheel clicks nor a source: the compositor takes the values as a
// smooth scroll, so a turn below a click scrolls too.
void KwinFakeInputEventOutput::sendAxes(const WheelTurn& turn) {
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

void KwinFakeInputEventOutput::sendKey(std::uint16_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(fakeInput_, code, down ? pressed : released);
}

// ---- zoom and keys -----------------------------------------------------------------------------

void KwinFakeInputEventOutput::zoom(std::int32_t detents, Point at) {
    if (!ready() || !hasKeys()) return;
    const std::optional<std::uint16_t> control = evdevKey(0xffe3);  // Control_L
    motion(at);
    // Control goes down and up around each batch, so no modifier outlives the call.
    keyEvent(*control, true);
    sendAxes(WheelTurn{detents, 0, detents * WheelDetents::unitsPerDetent, 0});
    keyEvent(*control, false);
    flush();
}

bool KwinFakeInputEventOutput::hasKeys() {
    if (version_ >= keysVersion) return true;
    if (!std::exchange(noKeysLogged_, true)) {
        log("the Wayland compositor's fake input has no keys (version " + std::to_string(version_) +
            "); shortcuts, keys, text and zoom are skipped");
    }
    return false;
}

void KwinFakeInputEventOutput::shortcut(const Shortcut& shortcut, bool down) {
    const bool canSend = ready();
    if ((!canSend && down) || !hasKeys()) return;
    const KeyChord& chord = shortcut.keys;
    std::array<std::uint32_t, std::tuple_size_v<decltype(chord.keysyms)>> codes{};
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
    keysEvent(std::span(codes.data(), count), down, canSend);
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
    const std::uint32_t codes[] = {*code};
    keysEvent(codes, down, canSend);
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

}  // namespace quorvia
