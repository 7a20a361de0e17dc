// --render-ui DIR: draws the setup and settings windows with sample data, light and then dark,
// into DIR/setup.png, settings.png, setup-dark.png and settings-dark.png, at one pixel per point.
// Needs no desktop: without a display it draws on Qt's offscreen platform.
#pragma once

#include <string>

namespace quorvia {

// Prints "rendered to " and DIR made absolute, and exits 0; a file that cannot be written ends it
// with one line naming the file and status 1. Never returns.
[[noreturn]] void runRenderUi(const std::string& folder);

}  // namespace quorvia
