// The per-desktop shortcut table: every row parses, the desktop is chosen from
// XDG_CURRENT_DESKTOP, and the names say the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"

namespace quorvia {
namespace {

using Action = Shortcut::Action;

// Checks the table that maps a desktop name and session type to a row of shortcuts, one per
// action. forDesktop picks the row from a colon-separated list of names, and indexing the row by
// action gives the key chord and its readable name. An action with no default key keeps its entry
// but has an empty chord. The last test feeds chord text straight to parseChord to check what it
// accepts.
TEST(DesktopShortcuts, EveryRowBindsWhatItsDesktopBindsAndNothingElse) {
    // Which actions a row leaves unbound: the desktop has no default key for them.
    struct Row {
        const char* desktop;
        bool wayland;
        std::vector<Action> unbound;
    };
    const std::vector<Row> rows = {
        {"GNOME", false, {}},
        {"GNOME", true, {Action::showDesktop}},
        {"KDE", false, {}},
        {"XFCE", false, {}},
        {"sway", true, {Action::spaceRight, Action::spaceLeft, Action::missionControl, Action::appExpose,
                        Action::showDesktop}},
        {"", false, {Action::launcher}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.desktop) + (row.wayland ? " on Wayland" : ""));
        const DesktopShortcuts& table = DesktopShortcuts::forDesktop(row.desktop, row.wayland);
        for (int i = 0; i < Shortcut::actionCount; ++i) {
            const Shortcut& s = table[static_cast<Action>(i)];
            // Each entry must sit at the index of its own action, because lookups use the action's
            // number as the index.
            EXPECT_EQ(s.action, static_cast<Action>(i));
            const bool unbound = std::find(row.unbound.begin(), row.unbound.end(), s.action) != row.unbound.end();
            EXPECT_EQ(s.keys.empty(), unbound) << s.name;
        }
    }
}

TEST(DesktopShortcuts, AWaylandSessionTakesItsDesktopsWaylandRowWhereThereIsOne) {
    const DesktopShortcuts& gnomeX11 = DesktopShortcuts::forDesktop("GNOME", false);
    const DesktopShortcuts& gnomeWayland = DesktopShortcuts::forDesktop("ubuntu:GNOME", true);
    // forDesktop returns references into the table, so comparing addresses tells whether two
    // lookups reached the same row, even where desktop() gives the same name for both.
    EXPECT_NE(&gnomeX11, &gnomeWayland);
    EXPECT_EQ(gnomeWayland.desktop(), "GNOME");
    // KDE has no Wayland row of its own, so both session types share one.
    EXPECT_EQ(&DesktopShortcuts::forDesktop("KDE", true), &DesktopShortcuts::forDesktop("KDE", false));
    EXPECT_EQ(DesktopShortcuts::forDesktop("sway", true).desktop(), "sway");
    EXPECT_EQ(DesktopShortcuts::forDesktop("sway", true)[Action::launcher].name, "application launcher (Super+D)");
    // sway runs only on Wayland; an X11 session naming it has none of its keys.
    EXPECT_EQ(DesktopShortcuts::forDesktop("sway", false).desktop(), "other");
}

TEST(DesktopShortcuts, ChosenByTheFirstKnownDesktopNameIgnoringCase) {
    // Names are tried from left to right and unknown ones are skipped: "Unity:KDE:GNOME" passes
    // over Unity and stops at KDE. A list with no known name, including a bare ":", falls back to
    // "other".
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"GNOME", "GNOME"},
        {"ubuntu:GNOME", "GNOME"},
        {"KDE", "KDE"},
        {"kde", "KDE"},
        {"XFCE", "XFCE"},
        {"X-Cinnamon", "other"},
        {"MATE", "other"},
        {"", "other"},
        {"Unity:KDE:GNOME", "KDE"},
        {":", "other"},
    };
    for (const auto& [value, desktop] : rows) {
        EXPECT_EQ(DesktopShortcuts::forDesktop(value).desktop(), desktop) << value;
    }
}

TEST(DesktopShortcuts, NamesSayTheKeysAndChordsHoldTheirKeysyms) {
    const DesktopShortcuts& gnome = DesktopShortcuts::forDesktop("GNOME");
    EXPECT_EQ(gnome[Action::spaceRight].name, "next workspace (Super+Page Down)");
    const KeyChord next = gnome[Action::spaceRight].keys;
    ASSERT_EQ(next.count, 2);
    EXPECT_EQ(next.keysyms[0], keysym::superL);
    EXPECT_EQ(next.keysyms[1], keysym::pageDown);

    const DesktopShortcuts& kde = DesktopShortcuts::forDesktop("KDE");
    EXPECT_EQ(kde[Action::appExpose].name, "application windows (Ctrl+F7)");
    // Function-key keysyms are consecutive, so F7 is F1 plus 6.
    EXPECT_EQ(kde[Action::appExpose].keys.keysyms[1], keysym::f1 + 6);
    EXPECT_EQ(kde[Action::launcher].name, "application launcher (Alt+F1)");
    EXPECT_EQ(DesktopShortcuts::forDesktop("")[Action::launcher].name, "application launcher");
    EXPECT_EQ(DesktopShortcuts::forDesktop("")[Action::showDesktop].keys.keysyms[2], std::uint32_t{'d'});
}

TEST(DesktopShortcuts, ChordTextWithUnknownOrTooManyKeysIsRefused) {
    // In turn: an unknown modifier, a missing last key, a missing first key, function keys beyond
    // F12 and below F1, five keys in one chord, and a lower-case letter.
    for (const char* text : {"Hyper+X", "Ctrl+", "+A", "F13", "F0", "Ctrl+Alt+Shift+Super+A", "a"}) {
        EXPECT_FALSE(DesktopShortcuts::parseChord(text).has_value()) << text;
    }
    // Empty text is a valid chord of no keys, not a parse failure.
    EXPECT_EQ(DesktopShortcuts::parseChord("")->count, 0);
    EXPECT_EQ(DesktopShortcuts::parseChord("F12")->keysyms[0], keysym::f1 + 11);
}

}  // namespace
}  // namespace quorvia
