/*
 * Defines the fixed shortcuts, each tying a printable name to a key code, its modifier flags and
 * the action it performs.
 */
#include "events/Shortcut.h"

namespace quorvia {

namespace {
constexpr std::uint64_t controlArrow = Shortcut::arrow | Shortcut::controlFlag;  // 0xA40000
}

const Shortcut Shortcut::spaceRight{"next desktop (Ctrl+Right)", 124, controlArrow, Action::spaceRight};
const Shortcut Shortcut::spaceLeft{"previous desktop (Ctrl+Left)", 123, controlArrow, Action::spaceLeft};
const Shortcut Shortcut::missionControl{"Mission Control (Ctrl+Up)", 126, controlArrow, Action::missionControl};
// The escapes are the two UTF-8 bytes of é; the space after them matters, since a hex digit there
// would be read into the second escape.
const Shortcut Shortcut::appExpose{"App Expos\xC3\xA9 (Ctrl+Down)", 125, controlArrow, Action::appExpose};
const Shortcut Shortcut::back{"back (Cmd+[)", 33, Shortcut::commandFlag, Action::back};
const Shortcut Shortcut::forward{"forward (Cmd+])", 30, Shortcut::commandFlag, Action::forward};
const Shortcut Shortcut::showDesktop{"show desktop (F11)", 103, Shortcut::functionKeyFlag, Action::showDesktop};

}  // namespace quorvia
