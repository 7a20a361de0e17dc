// The main thread's Qt event loop, for composition roots and tests: making sure an application
// object exists, running the loop, and queueing work on it.
#pragma once

#include <functional>

namespace quorvia::EventLoop {

// Creates a core application object when the process has none yet (tools without windows); an
// application object made earlier, with or without widgets, is used as it is.
void ensureApplication();

// Runs the main event loop until quit(); returns the code given to quit().
int run();
void quit(int code = 0);

// Runs `work` on the main event loop after everything posted before it, in posting order.
void post(std::function<void()> work);

// Runs the event loop until `done` holds or `timeoutSeconds` have passed; returns done().
bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

}  // namespace quorvia::EventLoop
