// Fuzz target for the replay script reader. Every frame it finds must have a finite time, contacts
// in the notation's range (digits only, so never negative) with no identifier twice, and written
// back in the same notation the frames must read back unchanged. framesWithinADay must agree with
// a plain reading of its rule.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "entry/ReplayScript.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string written(const std::vector<quorvia::ReplayFrame>& frames) {
    std::string text;
    for (const quorvia::ReplayFrame& frame : frames) {
        char time[64];
        std::snprintf(time, sizeof time, "%.17g", frame.time);
        text += time;
        text += " contacts=" + std::to_string(frame.contacts.size());
        for (const quorvia::Contact& c : frame.contacts) {
            text += " #" + std::to_string(c.id) + "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
        }
        text += '\n';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::vector<quorvia::ReplayFrame> frames = quorvia::parseReplayScript(text);

    bool withinADay = true;
    for (const quorvia::ReplayFrame& frame : frames) {
        check(std::isfinite(frame.time));
        for (std::size_t i = 0; i < frame.contacts.size(); ++i) {
            const quorvia::Contact& c = frame.contacts[i];
            check(c.id >= 0 && c.x >= 0 && c.y >= 0);
            for (std::size_t j = 0; j < i; ++j) check(frame.contacts[j].id != c.id);
        }
        if (!(std::fabs(frame.time - frames.front().time) <= quorvia::maxScriptSpanSeconds)) withinADay = false;
    }
    check(quorvia::framesWithinADay(frames) == withinADay);

    // "%.17g" never prints "inf" or "nan" for a finite time, so every frame reads back.
    check(quorvia::parseReplayScript(written(frames)) == frames);
    return 0;
}
