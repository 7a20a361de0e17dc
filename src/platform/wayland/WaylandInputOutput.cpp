#include "platform/wayland/WaylandInputOutput.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/wayland/WaylandRequests.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

std::size_t buttonIndex(MouseButton button) {
    return button == MouseButton::left ? 0 : 1;
}

}  // namespace

WaylandInputOutput::WaylandInputOutput(wl_display* display, Rect layout, std::size_t keyCodes)
    : WheelOutput("rotation has no Wayland pointer event; rotate gestures are skipped"),
      display_(display),
      layout_(layout),
      keyCodes_(std::min(keyCodes, maxKeyCodes)) {}

wl_display* WaylandInputOutput::openDisplay(std::string_view displayName) {
    const std::string name(displayName);
    wl_display* display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) log("cannot connect to the Wayland compositor (" + std::string(std::strerror(errno)) + ")");
    return display;
}

bool WaylandInputOutput::readGlobals(wl_registry*& registry, const wl_registry_listener& listener, void* data) {
    registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &listener, data);
    if (wl_display_roundtrip(display_) >= 0) return true;
    log("lost the Wayland compositor while asking what it offers (" +
        std::string(std::strerror(wl_display_get_error(display_))) + ")");
    abandon();
    return false;
}

bool WaylandInputOutput::letGo() {
    deadline_ = std::chrono::steady_clock::now() + settleLimit;
    // A compositor that is behind gets a moment to catch up, so that our releases can go out.
    while (!lost_ && !ready()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        pollfd writable{wl_display_get_fd(display_), POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&writable, 1, static_cast<int>(left.count())) <= 0) break;
    }
    talking_ = !lost_ && !congested_;
    if (talking_) releaseHeld();
    return talking_;
}

WaylandInputOutput::~WaylandInputOutput() {
    if (talking_) settle(display_, deadline_);
    wl_display_disconnect(display_);
}

// ---- the connection ---------------------------------------------------------------------------

void WaylandInputOutput::flush() {
    if (lost_) return;
    // While the compositor is behind, what we queue must stay within the client library's
    // buffer (ready()).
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
bool WaylandInputOutput::ready() {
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
        if (deferredKeys_.test(code - 1)) keyEvent(static_cast<std::uint32_t>(code - 1), false);
    }
    deferredButtons_.reset();
    deferredKeys_.reset();
    flush();
    return !lost_ && !congested_;
}

// ---- pointer ----------------------------------------------------------------------------------

void WaylandInputOutput::motion(Point p) {
    lastPoint_ = p;
    sendMotion(p);
}

void WaylandInputOutput::button(MouseButton which, bool down) {
    if (buttonsHeld_.test(buttonIndex(which)) == down) return;  // pairs only
    sendButton(which, down);
    buttonsHeld_.set(buttonIndex(which), down);
}

void WaylandInputOutput::move(Point p) {
    if (!ready()) return;
    motion(p);
    flush();
}

void WaylandInputOutput::press(MouseButton which, Point p, int) {
    if (!ready()) return;
    motion(p);
    button(which, true);
    flush();
}

void WaylandInputOutput::release(MouseButton which, Point p, int) {
    if (!ready()) {
        deferredButtons_.set(buttonIndex(which), buttonsHeld_.test(buttonIndex(which)));
        return;
    }
    motion(p);
    button(which, false);
    flush();
}

void WaylandInputOutput::drag(Point p, int) {
    if (!ready()) return;
    motion(p);
    flush();
}

void WaylandInputOutput::setLayout(Rect layout) {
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

void WaylandInputOutput::wheel(const ScrollStep& step, const WheelTurn& turn) {
    // Only whole clicks are sent (see wheelAxes): a turn without one sends nothing, not even the
    // move to its point.
    if ((turn.vertical == 0 && turn.horizontal == 0) || !ready()) return;
    motion(step.at);
    sendAxes(turn);
    flush();
}

// ---- keys -------------------------------------------------------------------------------------

void WaylandInputOutput::keyEvent(std::uint32_t code, bool down) {
    if (code >= keyCodes_ || keysHeld_.test(code) == down) return;  // pairs only
    sendKey(static_cast<std::uint16_t>(code), down);
    keysHeld_.set(code, down);
}

void WaylandInputOutput::deferKeyRelease(std::uint32_t code) {
    if (keyHeld(code)) deferredKeys_.set(code);
}

void WaylandInputOutput::keysEvent(std::span<const std::uint32_t> codes, bool down, bool canSend) {
    if (!canSend) {
        for (const std::uint32_t code : codes) deferKeyRelease(code);
        return;
    }
    if (down) {
        for (const std::uint32_t code : codes) keyEvent(code, true);
    } else {
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) keyEvent(*code, false);
    }
    flush();
}

void WaylandInputOutput::releaseHeld() {
    for (const MouseButton which : {MouseButton::left, MouseButton::right}) button(which, false);
    for (std::size_t code = keysHeld_.size(); code > 0; --code) {
        if (keysHeld_.test(code - 1)) keyEvent(static_cast<std::uint32_t>(code - 1), false);
    }
    flush();
}

}  // namespace quorvia
