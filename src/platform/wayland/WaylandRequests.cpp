/*
 * Moves requests and events over a Wayland connection through the client library's steps: prepare,
 * poll, then read or cancel. deliver makes one pass with a zero poll timeout, while settle repeats
 * the pass until the compositor answers a sync request, the connection fails or the deadline
 * passes.
 */
#include "platform/wayland/WaylandRequests.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>

namespace quorvia {

Delivery deliver(wl_display* display, int& error) {
    error = 0;
    // A full socket (EAGAIN) keeps the rest queued; anything else is the end.
    bool behind = false;
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            error = errno;
            return Delivery::lost;
        }
        behind = true;
    }
    // The compositor's events are read as they come, so its buffer for us never fills.
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    // A successful prepare has to be paired with a read or a cancel; the zero timeout picks one at
    // once.
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&readable, 1, 0) > 0) {
        wl_display_read_events(display);
    } else {
        wl_display_cancel_read(display);
    }
    wl_display_dispatch_pending(display);
    // Checked last, as reading or dispatching can bring in a protocol error after a flush that
    // went well.
    error = wl_display_get_error(display);
    if (error != 0) return Delivery::lost;
    return behind ? Delivery::behind : Delivery::sent;
}

void settle(wl_display* display, std::chrono::steady_clock::time_point deadline) {
    bool done = false;
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    // The compositor handles requests in order, so its answer to this one proves it has read those
    // queued before.
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &done);
    while (!done && wl_display_get_error(display) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            break;
        }
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) > 0) {
            wl_display_read_events(display);
        } else {
            wl_display_cancel_read(display);
        }
        wl_display_dispatch_pending(display);
    }
    wl_callback_destroy(callback);
}

}  // namespace quorvia
