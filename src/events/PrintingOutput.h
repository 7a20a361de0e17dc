// The dry run's event output: each event becomes one line "EVENT <description>" on a stream,
// flushed at once, and nothing reaches the desktop. The replay tool's output and the engine
// tests read these lines; PrintingLauncher writes the dry run's opens.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "events/EventOutput.h"

namespace quorvia {

class PrintingOutput final : public EventOutput {
public:
    // The stream must outlive the output.
    explicit PrintingOutput(std::ostream& out) : out_(&out) {}

    void move(Point p) override;
    void press(MouseButton button, Point p, int clicks) override;
    void release(MouseButton button, Point p, int clicks) override;
    void drag(Point p, int clicks) override;
    void scroll(const ScrollStep& step) override;
    void magnify(double value, GesturePhase phase, Point at) override;
    void rotate(double value, GesturePhase phase, Point at) override;
    void shortcut(const Shortcut& shortcut, bool down) override;
    // "key BackSpace down", by the keysym's name, or its number for a key without one here.
    void key(std::uint32_t keysym, bool down) override;
    // "text " and the text in double quotes, so that a typed space shows.
    void text(std::string_view utf8) override;

private:
    void mouse(std::string_view verb, Point p, int clicks);
    void gesture(const char* verb, int precision, double value, GesturePhase phase);
    void line(std::string_view part1, std::string_view part2 = {}, std::string_view part3 = {});

    std::ostream* out_;
};

// The case names the lines use ("changed", "continue", ...).
std::string_view caseName(ScrollPhase phase);
std::string_view caseName(MomentumPhase phase);
std::string_view caseName(GesturePhase phase);

}  // namespace quorvia
