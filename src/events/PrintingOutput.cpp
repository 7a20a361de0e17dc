/*
 * Formats each event into a stack buffer and hands it to line(), which adds the prefix and newline
 * and flushes. mouse() holds the shared format of the pointer events and gesture() that of magnify
 * and rotate, including the lines that bracket a gesture. text() writes straight to the stream, so
 * its length is not bound by the buffer.
 */
#include "events/PrintingOutput.h"

#include <charconv>
#include <cstdio>

#include "events/PointText.h"

namespace quorvia {

namespace {

// Room for the longest line built here (a key line with the longest shortcut name).
constexpr std::size_t lineCapacity = 160;

// Turns snprintf's result into the number of characters really stored. With a capacity of 160, a
// result of 200 becomes 159 and an error becomes 0. The result stays below the capacity, so the
// callers' "sizeof text - n" cannot reach zero or wrap.
std::size_t clamp(int written, std::size_t capacity) {
    if (written < 0) return 0;
    return static_cast<std::size_t>(written) < capacity ? static_cast<std::size_t>(written) : capacity - 1;
}

}  // namespace

// Parts are written by their length, so they need no terminator, and an empty part adds nothing.
void PrintingOutput::line(std::string_view part1, std::string_view part2, std::string_view part3) {
    std::ostream& out = *out_;
    out.write("EVENT ", 6);
    for (const std::string_view part : {part1, part2, part3}) {
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
    }
    out.put('\n');
    out.flush();
}

void PrintingOutput::mouse(std::string_view verb, Point p, int clicks) {
    char text[lineCapacity];
    std::size_t n =
        clamp(std::snprintf(text, sizeof text, "%.*s ", static_cast<int>(verb.size()), verb.data()), sizeof text);
    // The returned length leaves out the terminator, so a following click count overwrites it and
    // the text stays in one piece.
    n += formatPoint(text + n, sizeof text - n, p);
    // Only repeated clicks show a count: a double click reads "leftDown 100,100 clicks=2", a
    // single one "leftDown 100,100".
    if (clicks >= 2) n += clamp(std::snprintf(text + n, sizeof text - n, " clicks=%d", clicks), sizeof text - n);
    line(std::string_view(text, n));
}

void PrintingOutput::move(Point p) {
    mouse("move", p, 1);
}

void PrintingOutput::press(MouseButton button, Point p, int clicks) {
    // A right press always starts its own sequence, so its count is never shown.
    if (button == MouseButton::right) return mouse("rightDown", p, 1);
    mouse("leftDown", p, clicks);
}

void PrintingOutput::release(MouseButton button, Point p, int clicks) {
    if (button == MouseButton::right) return mouse("rightUp", p, 1);
    mouse("leftUp", p, clicks);
}

void PrintingOutput::drag(Point p, int clicks) {
    mouse("drag", p, clicks);
}

void PrintingOutput::scroll(const ScrollStep& step) {
    char text[lineCapacity];
    const std::string_view phaseName = caseName(step.phase);
    const std::string_view momentumName = caseName(step.momentum);
    // The "%.*s" fields take an explicit length because a string_view is not bound to end in a
    // terminator.
    const std::size_t n =
        clamp(std::snprintf(text, sizeof text, "scroll dx=%d dy=%d phase=%.*s momentum=%.*s", static_cast<int>(step.dx),
                            static_cast<int>(step.dy), static_cast<int>(phaseName.size()), phaseName.data(),
                            static_cast<int>(momentumName.size()), momentumName.data()),
              sizeof text);
    line(std::string_view(text, n));
}

// A changed magnify of 0.05 prints "magnify 0.0500 phase=changed". The began phase puts "gesture
// begin" before its value line, and ended or cancelled puts "gesture end" after it.
void PrintingOutput::gesture(const char* verb, int precision, double value, GesturePhase phase) {
    if (phase == GesturePhase::began) line("gesture begin");
    // to_chars, not printf: the value must read the same whatever numeric locale the process runs in.
    char text[lineCapacity];
    std::size_t n = clamp(std::snprintf(text, sizeof text, "%s ", verb), sizeof text);
    // to_chars writes no terminator. Stopping one byte short of the end keeps n at 159 or less,
    // which leaves room for the snprintf that follows.
    const std::to_chars_result number =
        std::to_chars(text + n, text + sizeof text - 1, value, std::chars_format::fixed, precision);
    // A number too long for the buffer, such as 1e200 in fixed notation, leaves n unchanged: the
    // line then carries the verb and phase without a value.
    if (number.ec == std::errc{}) n = static_cast<std::size_t>(number.ptr - text);
    const std::string_view phaseName = caseName(phase);
    n += clamp(
        std::snprintf(text + n, sizeof text - n, " phase=%.*s", static_cast<int>(phaseName.size()), phaseName.data()),
        sizeof text - n);
    line(std::string_view(text, n));
    if (phase == GesturePhase::ended || phase == GesturePhase::cancelled) line("gesture end");
}

// The point is not printed, so gesture lines do not show where the gesture was aimed.
void PrintingOutput::magnify(double value, GesturePhase phase, Point) {
    gesture("magnify", 4, value, phase);
}

void PrintingOutput::rotate(double value, GesturePhase phase, Point) {
    gesture("rotate", 2, value, phase);
}

void PrintingOutput::shortcut(const Shortcut& shortcut, bool down) {
    line("key ", shortcut.name, down ? " down" : " up");
}

void PrintingOutput::key(std::uint32_t sym, bool down) {
    const char* name = sym == keysym::backSpace   ? "BackSpace"
                       : sym == keysym::tab       ? "Tab"
                       : sym == keysym::returnKey ? "Return"
                       : sym == keysym::left      ? "Left"
                       : sym == keysym::right     ? "Right"
                                                  : nullptr;
    // Declared outside the if because name may point into it until line() has run. "0x", eight hex
    // digits and the terminator take 11 bytes.
    char number[16];
    if (name == nullptr) {
        std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(sym));
        name = number;
    }
    line("key ", name, down ? " down" : " up");
}

void PrintingOutput::text(std::string_view utf8) {
    // The lengths are counted by hand, here 12 with the opening quote, and must change with the
    // literals.
    out_->write("EVENT text \"", 12);
    out_->write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    out_->write("\"\n", 2);
    out_->flush();
}

std::string_view caseName(ScrollPhase phase) {
    switch (phase) {
        case ScrollPhase::none:
            return "none";
        case ScrollPhase::began:
            return "began";
        case ScrollPhase::changed:
            return "changed";
        case ScrollPhase::ended:
            return "ended";
        case ScrollPhase::cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the listed cases; the switch has no default, so compilers
    // can warn when a new case is not handled.
    return "none";
}

std::string_view caseName(MomentumPhase phase) {
    switch (phase) {
        case MomentumPhase::none:
            return "none";
        case MomentumPhase::begin:
            return "begin";
        case MomentumPhase::continue_:
            // The enumerator's underscore avoids the C++ keyword and is not printed.
            return "continue";
        case MomentumPhase::end:
            return "end";
    }
    return "none";
}

std::string_view caseName(GesturePhase phase) {
    switch (phase) {
        case GesturePhase::began:
            return "began";
        case GesturePhase::changed:
            return "changed";
        case GesturePhase::ended:
            return "ended";
        case GesturePhase::cancelled:
            return "cancelled";
    }
    // The fallback here is "began", not "none" as above. gesture() tests the phase itself, so such
    // a value prints no "gesture begin".
    return "began";
}

}  // namespace quorvia
