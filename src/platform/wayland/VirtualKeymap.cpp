/*
 * Compiles an XKB keymap from text and finds the key that types a keysym, lending empty keys to
 * keysyms the layout lacks. create() compiles the plain layout first, since the spares are picked
 * from the result. strokeFor() searches the current keymap and, when that fails, gives the keysym
 * to a spare and compiles again. Each successful compile replaces text_ and keymap_ together, so
 * both describe the same assignments.
 */
#include "platform/wayland/VirtualKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "settings/Log.h"

namespace quorvia {

namespace {

// The layout every keysym of the shortcuts and the on-screen keyboard has a key in; the user's
// own layout does not matter, as the compositor reads our keys through this keymap.
constexpr const char* keycodesSection = "evdev+aliases(qwerty)";
constexpr const char* symbolsSection = "pc+us+inet(evdev)";
// XKB keycodes are evdev codes plus 8.
constexpr std::uint32_t evdevOffset = 8;
// The highest keycode a spare may have: X clients of Xwayland read no keycode beyond it.
constexpr xkb_keycode_t highestSpare = 255;

}  // namespace

std::unique_ptr<VirtualKeymap> VirtualKeymap::create() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        log("cannot make a keymap for the virtual keyboard (no XKB context)");
        return nullptr;
    }
    // The object owns the context from here on, so the early return below releases it through the
    // destructor.
    std::unique_ptr<VirtualKeymap> keymap(new VirtualKeymap(context));
    if (!keymap->make()) {
        log("cannot make a keymap for the virtual keyboard (is xkb-data installed?)");
        return nullptr;
    }
    // The spares: keys the keycodes name but the layout leaves empty, from the top, as the low
    // keycodes are the ones real keyboards send.
    xkb_keymap* base = keymap->keymap_;
    // Stopping above evdevOffset leaves each spare an evdev code of at least 1 and keeps the
    // unsigned counter from wrapping below zero.
    for (xkb_keycode_t keycode = std::min(xkb_keymap_max_keycode(base), highestSpare);
         keycode >= xkb_keymap_min_keycode(base) && keycode > evdevOffset && keymap->spareCount_ < maxSpares;
         --keycode) {
        const char* name = xkb_keymap_key_get_name(base, keycode);
        if (name == nullptr || xkb_keymap_num_layouts_for_key(base, keycode) != 0) continue;
        Spare& spare = keymap->spares_[keymap->spareCount_++];
        spare.keycode = keycode;
        spare.name = name;
    }
    return keymap;
}

VirtualKeymap::VirtualKeymap(xkb_context* context) : context_(context) {}

VirtualKeymap::~VirtualKeymap() {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

bool VirtualKeymap::make() {
    std::string source = "xkb_keymap {\n";
    source += std::string("xkb_keycodes { include \"") + keycodesSection + "\" };\n";
    source += "xkb_types { include \"complete\" };\n";
    source += "xkb_compatibility { include \"complete\" };\n";
    source += std::string("xkb_symbols { include \"") + symbolsSection + "\"\n";
    for (std::size_t i = 0; i < spareCount_; ++i) {
        const Spare& spare = spares_[i];
        // A keysym of 0 marks a spare not yet lent out; its key stays undefined.
        if (spare.keysym == 0) continue;
        std::array<char, 64> name{};
        if (xkb_keysym_get_name(spare.keysym, name.data(), name.size()) <= 0) continue;
        // Both levels, so that a Shift held on a real keyboard types the same character.
        source += "key <" + spare.name + "> { [ " + name.data() + ", " + name.data() + " ] };\n";
    }
    source += "};\n};\n";
    xkb_keymap* made =
        xkb_keymap_new_from_string(context_, source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (made == nullptr) return false;
    char* text = xkb_keymap_get_as_string(made, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text == nullptr) {
        xkb_keymap_unref(made);
        return false;
    }
    // Members change only once both the compile and the text export have succeeded. A failure
    // leaves the previous keymap in use, which strokeFor() relies on.
    text_ = text;
    std::free(text);
    xkb_keymap_unref(std::exchange(keymap_, made));
    return true;
}

// Prefers a key that needs no modifier: the first such match returns at once, while the first
// Shift match is kept until the scan ends. Only the first layout's two lowest levels are read. For
// example, "A" is on the second level of keycode 38, giving code 30 with Shift.
std::optional<VirtualKeymap::Stroke> VirtualKeymap::find(std::uint32_t keysym) const {
    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t shiftMask = shiftIndex == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << shiftIndex;
    std::optional<Stroke> shifted;
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap_); keycode <= xkb_keymap_max_keycode(keymap_);
         ++keycode) {
        if (keycode < evdevOffset) continue;
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, level, &syms) != 1 || syms[0] != keysym) {
                continue;
            }
            std::array<xkb_mod_mask_t, 8> masks{};
            const std::size_t count =
                xkb_keymap_key_get_mods_for_level(keymap_, keycode, 0, level, masks.data(), masks.size());
            // A level can be reached by several modifier masks, such as Caps Lock or Shift. A
            // stroke can express only none or Shift, so other masks are passed over.
            for (std::size_t i = 0; i < count; ++i) {
                if (masks[i] == 0) return Stroke{keycode - evdevOffset, false};
                if (masks[i] == shiftMask && shiftMask != 0 && !shifted) shifted = Stroke{keycode - evdevOffset, true};
            }
        }
    }
    return shifted;
}

std::optional<VirtualKeymap::Stroke> VirtualKeymap::strokeFor(std::uint32_t keysym, bool& changed) {
    changed = false;
    if (const std::optional<Stroke> stroke = find(keysym)) return stroke;
    if (spareCount_ == 0 || keysym == 0) {
        if (!std::exchange(noSpareLogged_, true)) {
            log("the virtual keyboard has no free key to type other characters with; they are skipped");
        }
        return std::nullopt;
    }
    // Spares are lent in rotation: with three, the fourth new keysym takes the first spare, and
    // the keysym it held drops out of the keymap.
    Spare& spare = spares_[nextSpare_];
    const std::uint32_t previous = std::exchange(spare.keysym, keysym);
    if (!make()) {
        // Putting the old keysym back keeps the spare in step with the keymap still in use, and
        // nextSpare_ stays put, so the next attempt takes the same spare.
        spare.keysym = previous;
        if (!std::exchange(noSpareLogged_, true)) {
            log("the virtual keyboard cannot take a character into its keymap; such characters are skipped");
        }
        return std::nullopt;
    }
    nextSpare_ = (nextSpare_ + 1) % spareCount_;
    changed = true;
    // No Shift is needed, as make() puts the keysym on both levels of the spare.
    return Stroke{spare.keycode - evdevOffset, false};
}

}  // namespace quorvia
