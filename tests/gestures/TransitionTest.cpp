// The engine's transitions as an observer sees them: each gesture walks the states it should,
// driven by the events it should, and every touch ends in idle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineHarness.h"

namespace quorvia::testing {
namespace {

using State = GestureEngine::State;
using Event = GestureEngine::Event;

// Joins one transition into the form the rows expect, such as "idle -frame-> pending". The first
// operand is wrapped in std::string so that each + that follows joins strings.
std::string text(State from, Event event, State to) {
    return std::string(GestureEngine::name(from)) + " -" + GestureEngine::name(event) + "-> " +
           GestureEngine::name(to);
}

// One gesture and the complete list of transitions it must cause, in order. `after` acts on the
// engine once the script has played and before time moves on; rows that leave it out get the
// version that does nothing.
struct TransitionRow {
    const char* name;
    Script script;
    std::vector<std::string> transitions;
    std::function<void(GestureEngine&)> after = [](GestureEngine&) {};
};

// GoogleTest finds this by argument-dependent lookup and names a failing row with it; otherwise it
// would dump the struct's raw bytes.
void PrintTo(const TransitionRow& row, std::ostream* os) { *os << row.name; }

Frame fingers(int count) {
    Frame frame;
    for (int i = 0; i < count; ++i) frame.push_back({i, 500 + 100 * i, 1000});
    return frame;
}

class Transitions : public ::testing::TestWithParam<TransitionRow> {};

TEST_P(Transitions, FollowTheGesture) {
    Config config;
    config.smoothing = false;
    config.momentum = true;
    EngineHarness h(config);
    std::vector<std::string> seen;
    // Hooked up before the script plays, because the first frame already causes a transition out
    // of idle.
    h.engine().onTransition = [&](State from, Event event, State to) { seen.push_back(text(from, event, to)); };
    h.play(GetParam().script);
    // Must come before the wait below: the reset row has to catch the glide while it is still
    // running, or the glide would end by glideStep as in the other glide row.
    GetParam().after(h.engine());
    // Runs the clock four seconds past the last frame, to 4.08 for a lift at 0.08, so that endings
    // without a frame, by glideStep or silence, also happen. The script must not be empty, as
    // back() needs a last frame.
    h.until(GetParam().script.back().t + 4);
    EXPECT_EQ(seen, GetParam().transitions);
    EXPECT_EQ(h.engine().state(), State::idle);
}

// The lambda at the end turns row names into test names, so they must be unique and use only
// letters, digits and underscores. In the Pinch row the gap grows from 200 to 224 points while the
// midpoint stays at 500,500, which keeps it from being a scroll.
INSTANTIATE_TEST_SUITE_P(
    Gestures, Transitions,
    ::testing::Values(
        TransitionRow{"Tap", still(0, 0.02, {{0, 500, 400}}) + lift(0.03),
                      {"idle -frame-> pending", "pending -lift-> idle"}},
        TransitionRow{"Drag",
                      moving(0, 0.05, {{0, 500, 400, 600, 400}}) + lift(0.06),
                      {"idle -frame-> pending", "pending -frame-> dragging", "dragging -lift-> idle"}},
        TransitionRow{"TwoFingerScrollWithGlide",
                      moving(0, 0.07, {{0, 400, 300, 400, 1000}, {1, 600, 300, 600, 1000}}) + lift(0.08),
                      {"idle -frame-> twoFingers", "twoFingers -frame-> scrolling", "scrolling -lift-> gliding",
                       "gliding -glideStep-> idle"}},
        TransitionRow{"Pinch",
                      moving(0, 0.06, {{0, 400, 500, 388, 500}, {1, 600, 500, 612, 500}}) + lift(0.07),
                      {"idle -frame-> twoFingers", "twoFingers -frame-> pinching", "pinching -lift-> idle"}},
        TransitionRow{"TwoFingerTap", still(0, 0.05, {{0, 400, 500}, {1, 600, 500}}) + lift(0.06),
                      {"idle -frame-> twoFingers", "twoFingers -lift-> idle"}},
        TransitionRow{"PressThenSilence", still(0, 0.06, {{0, 500, 400}}),
                      {"idle -frame-> pending", "pending -frame-> pressed", "pressed -silence-> idle"}},
        TransitionRow{"PalmDuringADrag",
                      moving(0, 0.05, {{0, 500, 400, 600, 400}}) + Script{{0.06, fingers(6)}} + lift(0.07),
                      {"idle -frame-> pending", "pending -frame-> dragging", "dragging -palm-> palm",
                       "palm -lift-> idle"}},
        TransitionRow{"ResetDuringAGlide",
                      moving(0, 0.07, {{0, 400, 300, 400, 1000}, {1, 600, 300, 600, 1000}}) + lift(0.08),
                      {"idle -frame-> twoFingers", "twoFingers -frame-> scrolling", "scrolling -lift-> gliding",
                       "gliding -reset-> idle"},
                      [](GestureEngine& engine) { engine.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transitions, TheTraceSwitchLogsEachOne) {
    EngineHarness h;
    // Traced lines go to the log, with longer arrows than text() writes. The tap's own line comes
    // before that of the transition which ends it.
    h.engine().traceTransitions = true;
    h.play(still(0, 0.02, {{0, 500, 400}}) + lift(0.03));
    EXPECT_THAT(h.logs(), ::testing::ElementsAre("gesture idle --frame--> pending", "tap at 500,400",
                                                 "gesture pending --lift--> idle"));
}

}  // namespace
}  // namespace quorvia::testing
