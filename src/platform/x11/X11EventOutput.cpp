/*
 * Turns pointer, wheel, key and text calls into XTest requests on the shared X connection. The
 * public calls queue requests through small helpers (motion, button, clicks, keyEvent) and flush
 * at the end, so the server sees each operation in order. button and keyEvent keep the shared Held
 * record current, which releaseAll and the lost-connection handler read to let go. Text goes
 * through keycodeFor, which may bind spare keycodes that restoreSpares later empties.
 */
#include "platform/x11/X11EventOutput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "events/CodePoints.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// X's buttons: 1 left, 3 right; the wheels 4 up, 5 down, 6 left, 7 right.
constexpr unsigned int wheelUp = 4;
constexpr unsigned int wheelDown = 5;
constexpr unsigned int wheelLeft = 6;
constexpr unsigned int wheelRight = 7;

unsigned int buttonNumber(MouseButton button) { return button == MouseButton::left ? 1 : 3; }

// X coordinates are 16-bit; a point beyond them is pinned to the edge, never wrapped.
int coordinate(double v) { return static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

}  // namespace

// Only the first keyCount entries of keys count; bytes past them may be stale. The output and its
// lost-connection handler share one object, so the handler sees the present state and can still
// read it after the output is gone.
struct X11EventOutput::Held {
    bool left = false;
    bool right = false;
    // Keycodes in the order they went down: a chord, and Control_L during a magnify batch.
    std::array<unsigned char, 8> keys{};
    std::size_t keyCount = 0;

    bool any() const { return left || right || keyCount > 0; }
    bool holds(unsigned char keycode) const {
        return std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keyCount), keycode) !=
               keys.begin() + static_cast<std::ptrdiff_t>(keyCount);
    }
    // Closes the gap so the press order survives: with keys 37, 50, 38 held, forgetting 50 leaves
    // 37, 38 and keyCount 2.
    void forget(unsigned char keycode) {
        const auto end = keys.begin() + static_cast<std::ptrdiff_t>(keyCount);
        const auto at = std::find(keys.begin(), end, keycode);
        if (at == end) return;
        std::copy(at + 1, end, at);
        --keyCount;
    }
};

std::unique_ptr<X11EventOutput> X11EventOutput::create(X11Connection& connection, double pixelsPerPoint) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(connection.display(), &eventBase, &errorBase, &major, &minor) == False) {
        log("the X server has no XTest extension; desktop output is off");
        return nullptr;
    }
    std::unique_ptr<X11EventOutput> output(new X11EventOutput(connection, pixelsPerPoint));
    // Xlib ends the process once the connection is lost, and the server would keep our buttons
    // and keys down for good: let go of them through a connection of our own first. If the
    // server itself is gone, nothing is down anywhere.
    connection.addLostHandler([held = output->held_](const std::string& displayName) {
        // The handler stays registered after the output's end; releaseAll has emptied the record
        // by then, so it returns here.
        if (!held->any()) return;
        Display* display = XOpenDisplay(displayName.c_str());
        if (display == nullptr) return;
        // These requests go straight to the new connection, since button and keyEvent would use
        // the lost one.
        for (std::size_t i = held->keyCount; i > 0; --i) XTestFakeKeyEvent(display, held->keys[i - 1], False, 0);
        if (held->left) XTestFakeButtonEvent(display, 1, False, 0);
        if (held->right) XTestFakeButtonEvent(display, 3, False, 0);
        // Xlib ends the process once the handlers are done, so this waits until the server has
        // handled the releases.
        XSync(display, False);
        XCloseDisplay(display);
        *held = Held{};
        log("released the buttons and keys held down for the lost X connection");
    });
    return output;
}

// A scale that is NaN, infinite, zero or negative becomes 1, so motion can multiply without
// checking.
X11EventOutput::X11EventOutput(X11Connection& connection, double pixelsPerPoint)
    : WheelOutput("rotation has no X11 event; rotate gestures are skipped"),
      connection_(connection),
      pixelsPerPoint_(std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1),
      held_(std::make_shared<Held>()),
      controlKeycode_(XKeysymToKeycode(connection.display(), keysym::controlL)) {}

X11EventOutput::~X11EventOutput() { releaseAll(); }

// ---- requests ---------------------------------------------------------------------------------

void X11EventOutput::motion(Point p) {
    // NaN would pass through the clamp and has no defined integer value, so the motion is dropped;
    // a button event that follows lands where the pointer already is.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    Display* display = connection_.display();
    // At 2 pixels per point, x = 100.25 gives 200.5 and rounds to 201, while x = 20000 gives 40000
    // and is pinned to 32767.
    XTestFakeMotionEvent(display, DefaultScreen(display), coordinate(p.x * pixelsPerPoint_),
                         coordinate(p.y * pixelsPerPoint_), CurrentTime);
}

void X11EventOutput::button(MouseButton which, bool down) {
    XTestFakeButtonEvent(connection_.display(), buttonNumber(which), down ? True : False, CurrentTime);
    (which == MouseButton::left ? held_->left : held_->right) = down;
}

// Each press is followed by its release, so held_ needs no entry. A count of zero sends nothing.
void X11EventOutput::clicks(unsigned int button, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        XTestFakeButtonEvent(connection_.display(), button, True, CurrentTime);
        XTestFakeButtonEvent(connection_.display(), button, False, CurrentTime);
    }
}

void X11EventOutput::keyEvent(unsigned char keycode, bool down) {
    Held& held = *held_;
    if (down) {
        // Only what we can track goes down, so that nothing is left pressed.
        if (held.holds(keycode) || held.keyCount == held.keys.size()) return;
        held.keys[held.keyCount++] = keycode;
    } else {
        // Drops the release of a key whose press was refused above or never came, so a key this
        // output did not press is left alone.
        if (!held.holds(keycode)) return;
        held.forget(keycode);
    }
    XTestFakeKeyEvent(connection_.display(), keycode, down ? True : False, CurrentTime);
}

// ---- pointer ----------------------------------------------------------------------------------

void X11EventOutput::move(Point p) {
    motion(p);
    connection_.flush();
}

void X11EventOutput::press(MouseButton which, Point p, int) {
    // X delivers a button event at the pointer's place, so the motion has to be queued first.
    motion(p);
    button(which, true);
    connection_.flush();
}

void X11EventOutput::release(MouseButton which, Point p, int) {
    motion(p);
    button(which, false);
    connection_.flush();
}

void X11EventOutput::drag(Point p, int) {
    motion(p);
    connection_.flush();
}

// ---- scrolling and gestures -------------------------------------------------------------------

void X11EventOutput::wheel(const ScrollStep& step, const WheelTurn& turn) {
    if (turn.vertical == 0 && turn.horizontal == 0) return;
    motion(step.at);
    // The sign picks the button and the size the number of clicks: vertical -3 is three clicks of
    // button 5. An axis at 0 has a count of 0 and sends nothing.
    clicks(turn.vertical > 0 ? wheelUp : wheelDown, std::abs(turn.vertical));
    clicks(turn.horizontal > 0 ? wheelRight : wheelLeft, std::abs(turn.horizontal));
    connection_.flush();
}

void X11EventOutput::zoom(std::int32_t detents, Point at) {
    if (controlKeycode_ == 0) {
        if (!std::exchange(noControlLogged_, true)) log("the keyboard has no Control key; magnify gestures are skipped");
        return;
    }
    motion(at);
    // Control goes down and up around each batch, so no modifier outlives the call.
    keyEvent(controlKeycode_, true);
    clicks(detents > 0 ? wheelUp : wheelDown, std::abs(detents));
    keyEvent(controlKeycode_, false);
    connection_.flush();
}

// ---- keys -------------------------------------------------------------------------------------

void X11EventOutput::shortcut(const Shortcut& shortcut, bool down) {
    std::array<unsigned char, std::tuple_size_v<decltype(KeyChord::keysyms)>> keycodes{};
    const std::size_t count = std::min<std::size_t>(shortcut.keys.count, keycodes.size());
    // Every keysym is resolved before the first event, so a chord with one key missing presses
    // nothing rather than part of itself.
    for (std::size_t i = 0; i < count; ++i) {
        keycodes[i] = XKeysymToKeycode(connection_.display(), shortcut.keys.keysyms[i]);
        if (keycodes[i] == 0) {
            if (down && !std::exchange(missingKeyLogged_, true)) {
                log("the keyboard has no key for " + std::string(shortcut.name) + "; the shortcut is skipped");
            }
            return;
        }
    }
    if (down) {
        for (std::size_t i = 0; i < count; ++i) keyEvent(keycodes[i], true);
    } else {
        // Lets go from the last key back: a chord pressed as 37, 50, 24 comes up as 24, 50, 37.
        for (std::size_t i = count; i > 0; --i) keyEvent(keycodes[i - 1], false);
    }
    connection_.flush();
}

void X11EventOutput::key(std::uint32_t keysym, bool down) {
    const unsigned char keycode = XKeysymToKeycode(connection_.display(), keysym);
    if (keycode == 0) {
        if (down && !std::exchange(missingKeyLogged_, true)) log("the keyboard has no key for a key it was asked to type");
        return;
    }
    keyEvent(keycode, down);
    connection_.flush();
}

void X11EventOutput::text(std::string_view utf8) {
    forEachCodePoint(utf8, [this](char32_t cp) { typeCharacter(cp); });
    connection_.flush();
}

// Types without adding a modifier, so the keycode must give the character at its plain level.
// U+00E9 becomes keysym 0xE9 and U+20AC becomes 0x010020AC.
void X11EventOutput::typeCharacter(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return;  // control characters have keys of their own
    // Latin-1 keysyms are the code points; the 0x01000000 form of those breaks Latin-1 in Xlib.
    const unsigned long keysym = cp < 0x100 ? cp : 0x01000000UL | cp;
    const unsigned char keycode = keycodeFor(keysym);
    if (keycode == 0) return;
    keyEvent(keycode, true);
    keyEvent(keycode, false);
}

// Tries three places in turn: a key with the keysym as its first symbol, a spare already bound to
// it, then the next spare in rotation. Only the last changes the server's map.
unsigned char X11EventOutput::keycodeFor(unsigned long keysym) {
    Display* display = connection_.display();
    const KeyCode existing = XKeysymToKeycode(display, keysym);
    if (existing != 0) {
        int perKeycode = 0;
        KeySym* syms = XGetKeyboardMapping(display, existing, 1, &perKeycode);
        // XKeysymToKeycode also finds keysyms on shifted levels. If 'A' sits on a key whose first
        // symbol is 'a', that key would type 'a' without Shift, so it is refused and a spare is
        // used.
        const bool plain = syms != nullptr && perKeycode > 0 && syms[0] == keysym;
        if (syms != nullptr) XFree(syms);
        if (plain) return existing;
    }
    for (std::size_t i = 0; i < spareCount_; ++i) {
        if (spares_[i].keysym == keysym) return spares_[i].keycode;
    }
    if (!sparesFound_) {
        // Set before the search, so a map without an empty key is not searched again for each
        // character.
        sparesFound_ = true;
        int minKeycode = 0;
        int maxKeycode = 0;
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
        int perKeycode = 0;
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1,
                                          &perKeycode);
        // From the top: the low keycodes are the ones real keyboards send.
        for (int keycode = maxKeycode; map != nullptr && keycode >= minKeycode && spareCount_ < maxSpares; --keycode) {
            // The map is one flat array with perKeycode symbols to a keycode: with minKeycode 8
            // and perKeycode 7, keycode 10 starts at index 14.
            const KeySym* syms = map + static_cast<std::ptrdiff_t>(keycode - minKeycode) * perKeycode;
            if (std::all_of(syms, syms + perKeycode, [](KeySym s) { return s == NoSymbol; })) {
                spares_[spareCount_++].keycode = static_cast<unsigned char>(keycode);
            }
        }
        if (map != nullptr) XFree(map);
    }
    if (spareCount_ == 0) {
        if (!std::exchange(noSpareLogged_, true)) {
            log("the keyboard map has no free key to type other characters with; they are skipped");
        }
        return 0;
    }
    // Rotation overwrites the oldest binding first: with eight spares, the ninth new character
    // takes the spare of the first.
    Spare& spare = spares_[nextSpare_];
    nextSpare_ = (nextSpare_ + 1) % spareCount_;
    // Both levels, so that a Shift held on a real keyboard types the same character.
    KeySym syms[2] = {keysym, keysym};
    // Queued ahead of the key events on the same connection, so the server has the new binding
    // before the press arrives.
    XChangeKeyboardMapping(display, spare.keycode, 2, syms, 1);
    spare.keysym = keysym;
    return spare.keycode;
}

void X11EventOutput::restoreSpares() {
    for (std::size_t i = 0; i < spareCount_; ++i) {
        // A keysym of 0 marks a spare that is not bound now. The keycodes stay listed, so later
        // text can bind them again.
        if (spares_[i].keysym == 0) continue;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(connection_.display(), spares_[i].keycode, 2, none, 1);
        spares_[i].keysym = 0;
    }
}

// ---- the rest ---------------------------------------------------------------------------------


void X11EventOutput::releaseAll() {
    // keyEvent takes each key off this record, which is what ends the loop below. The spares are
    // emptied only after the keys are up, so no key loses its symbols while held.
    Held& held = *held_;
    while (held.keyCount > 0) keyEvent(held.keys[held.keyCount - 1], false);
    if (held.left) button(MouseButton::left, false);
    if (held.right) button(MouseButton::right, false);
    restoreSpares();
    connection_.flush();
}

}  // namespace quorvia
