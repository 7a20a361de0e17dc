// The keymap of our virtual keyboard, made with xkbcommon: the standard US layout, plus spare keys
// (keycodes the layout leaves empty) that take any other keysym when text needs it. A Wayland
// client types through a keymap of its own, so a character outside the user's layout is one new
// keymap away, never a changed keyboard of the user's.
//
// A few spares are bound in turn; a keysym keeps its spare until the spare is needed for another,
// so the text of one request rarely sends more than one new keymap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace quorvia {

class VirtualKeymap {
public:
    // How a keysym is typed: its key (an evdev code, as the protocol sends them) and whether Shift
    // is held around it.
    struct Stroke {
        std::uint32_t key = 0;
        bool shift = false;
        bool operator==(const Stroke&) const = default;
    };

    static constexpr std::size_t maxSpares = 16;

    // Nothing, with one log line, when xkbcommon cannot make the keymap (no XKB data installed).
    static std::unique_ptr<VirtualKeymap> create();
    ~VirtualKeymap();
    VirtualKeymap(const VirtualKeymap&) = delete;
    VirtualKeymap& operator=(const VirtualKeymap&) = delete;

    // The key typing `keysym` in the current keymap at its plain or its Shift level, spares
    // included; nothing when none does.
    std::optional<Stroke> find(std::uint32_t keysym) const;
    // The key typing `keysym`, binding the next spare to it when the keymap lacks it: then the
    // keymap is made again and `changed` is set. Nothing, logged once, when no spare can take it.
    std::optional<Stroke> strokeFor(std::uint32_t keysym, bool& changed);

    // The keymap's text, as the compositor reads it; its xkbcommon form for the state.
    const std::string& text() const { return text_; }
    xkb_keymap* keymap() const { return keymap_; }

private:
    struct Spare {
        std::uint32_t keycode = 0;  // XKB's: the evdev code plus 8
        std::string name;           // the key's name in the keycodes section, e.g. "I248"
        std::uint32_t keysym = 0;   // bound now; 0 while empty
    };

    explicit VirtualKeymap(xkb_context* context);
    // Compiles the layout with the spares' bindings; false (the old keymap kept) when it fails.
    bool make();

    xkb_context* context_;
    xkb_keymap* keymap_ = nullptr;
    std::string text_;
    std::array<Spare, maxSpares> spares_{};
    std::size_t spareCount_ = 0;
    std::size_t nextSpare_ = 0;
    bool noSpareLogged_ = false;
};

}  // namespace quorvia
