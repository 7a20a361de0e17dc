// The event-output port on X11: XTest puts motion, buttons, wheel clicks and keys into the
// server's input queue as the devices' own input arrives there.
//
// X has no click count, no pixel scroll and no gestures. A double click is two clicks at one spot
// within the desktop's interval (the poster snaps the second onto the first); scrolls and pinches
// become wheel clicks (buttons 4 to 7), by the rules of WheelOutput; a rotation is dropped. Points
// become root-window pixels here, pixelsPerPoint to a point (X11Scale). Requests are flushed,
// never synced.
//
// Text goes key by key: a character on a key of the current map at its plain level is typed
// there; any other is bound to a spare keycode (one the map leaves empty) with
// XChangeKeyboardMapping and typed there. The binding stays until that spare is needed for another
// character or the output ends, when the map gets its empty key back: clients read the new map
// only when they see the change, and a binding undone at once could be gone by then.
//
// The server keeps an XTest button or key down after the client that pressed it is gone. So the
// output tracks what it holds and lets go of it in releaseAll, in its destructor, and through a
// connection of its own when the program's connection is lost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "events/WheelOutput.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Scale.h"

namespace quorvia {

// Why the settings window greys "Twist to rotate" on this desktop (uinput has none either).
inline constexpr const char* noRotationReason = "X11 has no rotate event";

class X11EventOutput final : public WheelOutput {
public:
    // Points of scroll per wheel click in a view whose own step is unknown.
    static constexpr double pixelsPerWheelClick = WheelDetents::defaultPointsPerDetent;

    // Nothing, with one log line, when the server has no XTest. The connection must outlive the
    // output. The scale is the desktop's at creation unless given.
    static std::unique_ptr<X11EventOutput> create(X11Connection& connection,
                                                  double pixelsPerPoint = X11Scale::pixelsPerPoint());
    ~X11EventOutput() override;
    X11EventOutput(const X11EventOutput&) = delete;
    X11EventOutput& operator=(const X11EventOutput&) = delete;

    void move(Point p) override;
    // X counts clicks itself from time and place: `clicks` is not sent.
    void press(MouseButton button, Point p, int clicks) override;
    void release(MouseButton button, Point p, int clicks) override;
    void drag(Point p, int clicks) override;
    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    void text(std::string_view utf8) override;

    // Lets go of every button and key this output holds down, and empties the spare keycodes.
    void releaseAll();

    // Spare keycodes text may bind in turn; a few, so that a character still on its way to a
    // client keeps its key while the next ones are typed.
    static constexpr std::size_t maxSpares = 8;

private:
    // What the server holds down for us; shared with the lost-connection handler.
    struct Held;

    X11EventOutput(X11Connection& connection, double pixelsPerPoint);

    // The pointer goes to the step's point first: X sends a wheel click to the window under it.
    void wheel(const ScrollStep& step, const WheelTurn& turn) override;
    void zoom(std::int32_t detents, Point at) override;

    void motion(Point p);
    void button(MouseButton button, bool down);
    void clicks(unsigned int button, std::int32_t count);
    void keyEvent(unsigned char keycode, bool down);
    void typeCharacter(char32_t cp);
    // The keycode typing `keysym` at the plain level, binding a spare when needed; 0 when none.
    unsigned char keycodeFor(unsigned long keysym);
    void restoreSpares();

    X11Connection& connection_;
    double pixelsPerPoint_;
    std::shared_ptr<Held> held_;
    unsigned char controlKeycode_ = 0;  // 0: the keyboard has no Control_L, so no magnify

    struct Spare {
        unsigned char keycode = 0;
        unsigned long keysym = 0;  // bound now; 0 while empty
    };
    std::array<Spare, maxSpares> spares_{};
    std::size_t spareCount_ = 0;
    std::size_t nextSpare_ = 0;
    bool sparesFound_ = false;

    bool noSpareLogged_ = false;
    bool missingKeyLogged_ = false;
    bool noControlLogged_ = false;
};

}  // namespace quorvia
