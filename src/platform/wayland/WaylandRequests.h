// Sending requests to a compositor without waiting for it, for the outputs that post through a
// Wayland connection of their own.
#pragma once

#include <chrono>

struct wl_display;

namespace quorvia {

enum class Delivery {
    sent,    // everything queued went out
    behind,  // the socket is full: the rest stays queued until the compositor reads
    lost,    // the connection is over
};

// Sends what is queued and reads what the compositor sent, dispatching it, without waiting.
// `error` says why the connection was lost.
Delivery deliver(wl_display* display, int& error);

// Waits, until the deadline at most, for the compositor to have read everything we sent: a
// compositor that sees our socket closed drops what it has not read yet, releases included.
void settle(wl_display* display, std::chrono::steady_clock::time_point deadline);

}  // namespace quorvia
