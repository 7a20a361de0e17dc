// Input made on a test's X server from a connection of its own: as a program posts it (XTest),
// or as a physical mouse would send it (a button of Xvfb's own mouse device).
#pragma once

#include <string>

namespace quorvia::testing {

// Moves the pointer through XTest, as the driver posts. False when the server refused.
bool postMotionThroughXTest(const std::string& display, int x, int y);
// Presses and releases button 1 of the device named "Xvfb mouse". False when there is none.
// The server may drop the release of a button it did not see go down through the device itself.
bool clickXvfbMouse(const std::string& display);

}  // namespace quorvia::testing
