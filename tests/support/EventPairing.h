// A checker that every press of a sequence of posted events has its release and every begin its
// end. It reads events as the dry-run poster words them ("leftDown 10,20", "scroll dx=0 dy=3
// phase=began momentum=none", "gesture begin"), so it serves the gesture tests and the engine's
// fuzz target alike; it needs nothing but the standard library.
#pragma once

#include <string>
#include <vector>

namespace quorvia::testing {

// Balance of the posted events: a press has its release, a scroll's began its ended or cancelled,
// a glide's begin its end, a gesture's begin its end; nothing is ended that was not begun. Gives
// a description of every fault, empty when the sequence is sound (open sequences count as faults
// when `finished`).
inline std::vector<std::string> pairingFaults(const std::vector<std::string>& events, bool finished = true) {
    std::vector<std::string> faults;
    bool left = false, right = false, scrolling = false, gliding = false, gesture = false;
    auto has = [](const std::string& line, const char* text) { return line.find(text) != std::string::npos; };
    auto expect = [&](bool ok, const std::string& line, const char* why) {
        if (!ok) faults.push_back(line + ": " + why);
    };
    for (const std::string& e : events) {
        if (e.starts_with("leftDown")) {
            expect(!left, e, "left button already down");
            left = true;
        } else if (e.starts_with("drag")) {
            expect(left, e, "drag without the button down");
        } else if (e.starts_with("leftUp")) {
            expect(left, e, "release without press");
            left = false;
        } else if (e.starts_with("rightDown")) {
            expect(!right, e, "right button already down");
            right = true;
        } else if (e.starts_with("rightUp")) {
            expect(right, e, "right release without press");
            right = false;
        } else if (e.starts_with("scroll")) {
            if (has(e, "phase=began")) {
                expect(!scrolling && !gliding, e, "scroll began inside a scroll or glide");
                scrolling = true;
            } else if (has(e, "phase=changed")) {
                expect(scrolling, e, "changed outside a scroll");
            } else if (has(e, "phase=ended") || has(e, "phase=cancelled")) {
                expect(scrolling, e, "scroll ended that had not begun");
                scrolling = false;
            }
            if (has(e, "momentum=begin")) {
                expect(!gliding && !scrolling, e, "glide began inside a scroll or glide");
                gliding = true;
            } else if (has(e, "momentum=continue")) {
                expect(gliding, e, "glide step outside a glide");
            } else if (has(e, "momentum=end")) {
                expect(gliding, e, "glide ended that had not begun");
                gliding = false;
            }
        } else if (e == "gesture begin") {
            expect(!gesture, e, "gesture inside a gesture");
            gesture = true;
        } else if (e == "gesture end") {
            expect(gesture, e, "gesture ended that had not begun");
            gesture = false;
        } else if (e.starts_with("magnify") || e.starts_with("rotate")) {
            expect(gesture, e, "gesture step outside begin/end");
        }
    }
    if (finished) {
        if (left) faults.push_back("left button left down");
        if (right) faults.push_back("right button left down");
        if (scrolling) faults.push_back("scroll never ended");
        if (gliding) faults.push_back("glide never ended");
        if (gesture) faults.push_back("gesture never ended");
    }
    return faults;
}

}  // namespace quorvia::testing
