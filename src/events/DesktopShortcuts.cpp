#include "events/DesktopShortcuts.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorvia {

namespace {

using Chords = std::array<std::string_view, Shortcut::actionCount>;

enum class Sessions { any, wayland };

struct Row {
    std::string_view desktop;
    Sessions sessions;
    Chords chords;  // in Shortcut::Action order; empty text binds nothing
};

// The desktops' documented defaults. Order: next and previous workspace, overview, windows of the
// current application, back, forward, show desktop, application launcher. A Wayland row comes
// before the same desktop's row for every session. The last row is the common one.
constexpr std::array<Row, 6> rows{{
    // GNOME's own settings on Wayland: "Hide all normal windows" has no default key there.
    {"GNOME", Sessions::wayland,
     {"Super+Page Down", "Super+Page Up", "Super", "Super", "Alt+Left", "Alt+Right", "", "Super+A"}},
    {"GNOME", Sessions::any,
     {"Super+Page Down", "Super+Page Up", "Super", "Super", "Alt+Left", "Alt+Right", "Super+D", "Super+A"}},
    {"KDE", Sessions::any,
     {"Meta+Ctrl+Right", "Meta+Ctrl+Left", "Meta+W", "Ctrl+F7", "Alt+Left", "Alt+Right", "Meta+D", "Alt+F1"}},
    {"XFCE", Sessions::any,
     {"Ctrl+Alt+Right", "Ctrl+Alt+Left", "Super", "Super", "Alt+Left", "Alt+Right", "Ctrl+Alt+D", "Alt+F3"}},
    // sway's shipped configuration binds workspaces by number only and has no overview or
    // desktop to show; Super+D runs its menu.
    {"sway", Sessions::wayland, {"", "", "", "", "Alt+Left", "Alt+Right", "", "Super+D"}},
    // Cinnamon, MATE, no desktop at all: no application finder to open.
    {"other", Sessions::any,
     {"Ctrl+Alt+Right", "Ctrl+Alt+Left", "Super", "Super", "Alt+Left", "Alt+Right", "Ctrl+Alt+D", ""}},
}};

constexpr std::array<std::string_view, Shortcut::actionCount> actionWords{
    "next workspace", "previous workspace",  "overview", "application windows", "back", "forward",
    "show desktop",   "application launcher"};

struct NamedKey {
    std::string_view name;
    std::uint32_t keysym;
};

constexpr std::array<NamedKey, 11> namedKeys{{
    {"Super", keysym::superL},
    {"Meta", keysym::superL},
    {"Ctrl", keysym::controlL},
    {"Alt", keysym::altL},
    {"Shift", keysym::shiftL},
    {"Left", keysym::left},
    {"Right", keysym::right},
    {"Up", keysym::up},
    {"Down", keysym::down},
    {"Page Up", keysym::pageUp},
    {"Page Down", keysym::pageDown},
}};

bool equalFolded(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::optional<std::uint32_t> keysymNamed(std::string_view name) {
    for (const NamedKey& key : namedKeys) {
        if (key.name == name) return key.keysym;
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return static_cast<std::uint32_t>(name[0] - 'A' + 'a');
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (const char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) return keysym::f1 + static_cast<std::uint32_t>(n - 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyChord> DesktopShortcuts::parseChord(std::string_view text) {
    KeyChord chord;
    while (!text.empty()) {
        const std::size_t plus = text.find('+');
        const std::string_view name = text.substr(0, plus);
        const std::optional<std::uint32_t> sym = keysymNamed(name);
        if (!sym || chord.count == chord.keysyms.size()) return std::nullopt;
        chord.keysyms[chord.count++] = *sym;
        if (plus == std::string_view::npos) break;
        text.remove_prefix(plus + 1);
        if (text.empty()) return std::nullopt;  // a trailing '+'
    }
    return chord;
}

DesktopShortcuts::DesktopShortcuts(std::string_view desktop, const Chords& chords) : desktop_(desktop) {
    for (int i = 0; i < Shortcut::actionCount; ++i) {
        const std::string_view words = actionWords[static_cast<std::size_t>(i)];
        const std::string_view text = chords[static_cast<std::size_t>(i)];
        std::string& name = names_[static_cast<std::size_t>(i)];
        name.append(words);
        if (!text.empty()) name.append(" (").append(text).append(")");
        // The rows are ours and checked by tests; a bad one binds nothing rather than a wrong key.
        shortcuts_[static_cast<std::size_t>(i)] =
            Shortcut{static_cast<Shortcut::Action>(i), name, parseChord(text).value_or(KeyChord{})};
    }
}

const DesktopShortcuts& DesktopShortcuts::forDesktop(std::string_view currentDesktop, bool wayland) {
    static const std::vector<std::unique_ptr<DesktopShortcuts>> tables = [] {
        std::vector<std::unique_ptr<DesktopShortcuts>> built;
        for (const Row& row : rows) built.emplace_back(new DesktopShortcuts(row.desktop, row.chords));
        return built;
    }();
    while (!currentDesktop.empty()) {
        const std::size_t colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            const bool sessionFits = rows[i].sessions == Sessions::any || wayland;
            if (sessionFits && equalFolded(name, rows[i].desktop)) return *tables[i];
        }
        if (colon == std::string_view::npos) break;
        currentDesktop.remove_prefix(colon + 1);
    }
    return *tables.back();
}

const DesktopShortcuts& DesktopShortcuts::fromEnvironment(bool wayland) {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return forDesktop(value != nullptr ? value : "", wayland);
}

}  // namespace quorvia
