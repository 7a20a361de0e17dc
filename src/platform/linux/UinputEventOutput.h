// The event-output port through a uinput virtual device: an absolute pointer over the whole desktop
// with two buttons, high-resolution wheels and the keys the shortcuts and keyboard type.
//
// It is the smooth-scroll path on X11 (scrolls turn the high-resolution wheels in fractions of a
// detent, by the rules of WheelOutput) and the path that also works on Wayland, where the
// compositor reads the device like any mouse and keyboard. Setting the device up (open) is apart
// from writing its events, so the event stream can be written into any descriptor, such as a
// test's pipe.
//
// Each operation is one write() of a few input_events ending in SYN_REPORT; a write that fails
// drops that operation and is logged once. Wheel and key events go where the pointer is, as a
// real wheel's and keyboard's do; the engine moves the pointer before it scrolls or zooms.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "events/WheelOutput.h"
#include "mapping/Geometry.h"

struct input_event;

namespace quorvia {

class UinputEventOutput final : public WheelOutput {
public:
    // Points of scroll per wheel detent in a view whose own step is unknown.
    static constexpr double pixelsPerDetent = WheelDetents::defaultPointsPerDetent;
    // High-resolution wheel units per detent, fixed by the kernel's input protocol.
    static constexpr int hiResPerDetent = WheelDetents::unitsPerDetent;

    // Creates the virtual device on `path` with absolute X and Y over `desktop` (the bounding box
    // of every display, in points). Nothing, with one log line saying why, when the node cannot be
    // opened or is not a uinput device.
    static std::unique_ptr<UinputEventOutput> open(Rect desktop, const std::string& path = "/dev/uinput");

    // Writes events into `fd`, which it owns, made non-blocking, and closes; no device is set up
    // or destroyed. Positions are relative to `desktop`'s top-left corner.
    UinputEventOutput(int fd, Rect desktop);
    // Releases every button and key it holds down, then destroys the device it created.
    ~UinputEventOutput() override;

    UinputEventOutput(const UinputEventOutput&) = delete;
    UinputEventOutput& operator=(const UinputEventOutput&) = delete;

    void move(Point p) override;
    // Click counts are the desktop's business on evdev: it counts presses itself.
    void press(MouseButton button, Point p, int clicks) override;
    void release(MouseButton button, Point p, int clicks) override;
    void drag(Point p, int clicks) override;
    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    // Evdev keys name physical keys, so only what a US layout types is typed (Shift held for the
    // upper characters); anything else is skipped and said once in the log.
    void text(std::string_view utf8) override;
    // The displays changed: positions are taken relative to the new bounding box. A new size
    // makes the device again (what is held is released first), as its axes' ranges are fixed.
    void setDesktop(Rect desktop);
    // Where the pointer was last sent: where a Wayland compositor cannot be asked.
    std::optional<Point> lastPoint() const { return lastPoint_; }

private:
    class Frames;

    // Both wheels in one frame: the high-resolution units, and a classic step for receivers that
    // read only REL_WHEEL and REL_HWHEEL.
    void wheel(const ScrollStep& step, const WheelTurn& turn) override;
    // Wheel and Ctrl go where the pointer is, as a real wheel's do.
    void zoom(std::int32_t detents, Point at) override;

    static const char* createDevice(int fd, std::int32_t maxX, std::int32_t maxY, int& failure);
    void releaseHeld();
    void pointer(Point p, int button, int value);
    // Sends the events in one write; false when they were dropped.
    bool send(const Frames& frames);
    std::int32_t axis(double point, double origin, std::int32_t maximum) const;

    int fd_;
    bool created_ = false;       // a device of ours to destroy
    bool guardSigpipe_ = false;  // a pipe or socket, whose lost reader raises SIGPIPE
    Rect desktop_;
    std::optional<Point> lastPoint_;
    std::int32_t maxX_;
    std::int32_t maxY_;

    std::bitset<2> buttonsHeld_;
    std::bitset<768> keysHeld_;  // by evdev code, below KEY_CNT

    bool writeFailureLogged_ = false;
    bool unknownKeyLogged_ = false;
    bool untypableLogged_ = false;
};

}  // namespace quorvia
