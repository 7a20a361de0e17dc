// The display list of this desktop session: Qt's screens, with RandR's monitors and the root
// window's scale where Qt draws on X11, and the compositor's logical layout on Wayland.
#pragma once

#include "app/DesktopSession.h"
#include "platform/qt/QtDisplays.h"

namespace quorvia {

// Needs the Qt GUI application when the list is read (without one it is empty).
QtDisplays sessionDisplays(const DesktopSession& session);

}  // namespace quorvia
