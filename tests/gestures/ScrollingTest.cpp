// Scrolling: amounts with sub-point precision, finger-count changes, the flick and its glide.
#include <cmath>
#include <cstdio>

#include "Scenario.h"

namespace quorvia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ScrollEvent {
    int dx = 0;
    int dy = 0;
    std::string phase;
    std::string momentum;
};

std::vector<ScrollEvent> scrolls(const std::vector<std::string>& events) {
    std::vector<ScrollEvent> result;
    for (const std::string& e : events) {
        ScrollEvent s;
        char phase[32] = {};
        char momentum[32] = {};
        if (std::sscanf(e.c_str(), "scroll dx=%d dy=%d phase=%31s momentum=%31s", &s.dx, &s.dy, phase, momentum) == 4) {
            s.phase = phase;
            s.momentum = momentum;
            result.push_back(s);
        }
    }
    return result;
}

std::vector<int> verticalAmounts(const std::vector<ScrollEvent>& list) {
    std::vector<int> result;
    for (const ScrollEvent& s : list) result.push_back(s.dy);
    return result;
}

Config scrollConfig(double speed = 1.3, bool momentum = false) {
    Config config;
    config.smoothing = false;
    config.momentum = momentum;
    config.scrollSpeed = speed;
    return config;
}

// A one-finger scroll (everything scrollable) that starts at (500, 420) at 0.01 s; the finger
// then moves `step` points down per frame for `frames` frames, every 0.01 s.
Script oneFingerScroll(int step, int frames) {
    Script script{{0, {{0, 500, 400}}}, {0.01, {{0, 500, 420}}}};
    for (int k = 1; k <= frames; ++k) script.push_back({0.01 + 0.01 * k, {{0, 500, 420 + step * k}}});
    return script;
}

TEST(Scrolling, OnePointPerFrameAtSpeed1point3ScrollsThirteenPointsInTen) {
    EngineHarness h(scrollConfig());
    h.scrollable(true);
    h.play(oneFingerScroll(1, 10));
    const std::vector<ScrollEvent> s = scrolls(h.events());
    EXPECT_THAT(verticalAmounts(s), ElementsAre(1, 1, 1, 2, 1, 1, 2, 1, 1, 2));
    EXPECT_EQ(s.front().phase, "began");
    EXPECT_EQ(s.back().phase, "changed");
}

TEST(Scrolling, UpwardMovementCarriesNegativeFractions) {
    EngineHarness h(scrollConfig());
    h.scrollable(true);
    h.play(oneFingerScroll(-1, 10));
    EXPECT_THAT(verticalAmounts(scrolls(h.events())), ElementsAre(-1, -1, -1, -2, -1, -1, -2, -1, -1, -2));
}

TEST(Scrolling, MovementBelowOnePointPerFrameStillScrollsEveryFewFrames) {
    EngineHarness h(scrollConfig(0.3));
    h.scrollable(true);
    h.play(oneFingerScroll(1, 7));
    h.frame(0.1, {});
    const std::vector<ScrollEvent> s = scrolls(h.events());
    // 0.3, 0.6, 0.9, 1.2 -> 1 (began), then 0.5, 0.8, 1.1 -> 1 (changed), then the end.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].dy, 1);
    EXPECT_EQ(s[0].phase, "began");
    EXPECT_EQ(s[1].dy, 1);
    EXPECT_EQ(s[1].phase, "changed");
    EXPECT_EQ(s[2].phase, "ended");
    EXPECT_THAT(h.logs(), ElementsAre("one-finger scroll started at 500,420", "scroll started (1 finger)",
                                      "scroll ended"));
}

TEST(Scrolling, FingerCountChangesRestartWithoutAJump) {
    EngineHarness h(scrollConfig());
    // Two fingers decide for a scroll, scroll, then a third finger joins far away and leaves
    // again, then one of the two lifts and lands again 300 points off. Each change of count
    // would move the centroid by far more than a frame's movement.
    Script script = moving(0, 0.05, {{0, 400, 500, 400, 550}, {1, 600, 500, 600, 550}});
    script = script + moving(0.06, 0.08, {{0, 400, 560, 400, 580}, {1, 600, 560, 600, 580}, {2, 1500, 1500, 1500, 1520}});
    script = script + moving(0.09, 0.11, {{0, 400, 590, 400, 610}, {1, 600, 590, 600, 610}});
    script = script + moving(0.12, 0.13, {{0, 400, 620, 400, 630}});
    script = script + moving(0.14, 0.17, {{0, 400, 640, 400, 670}, {1, 900, 640, 900, 670}});
    h.play(script);
    for (const ScrollEvent& s : scrolls(h.events())) {
        EXPECT_EQ(s.dx, 0) << "a horizontal jump was scrolled";
        EXPECT_LE(std::abs(s.dy), 14) << "a jump was scrolled";
    }
    EXPECT_GT(scrolls(h.events()).size(), 5u);
    h.frame(0.2, {});
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
}

// A fast one-finger flick: 100 points per frame, lifted right after the last frame.
Script flick() {
    Script script{{0, {{0, 500, 300}}}, {0.01, {{0, 500, 320}}}};
    for (int k = 1; k <= 6; ++k) script.push_back({0.01 + 0.01 * k, {{0, 500, 320 + 100 * k}}});
    return script + lift(0.08);
}

TEST(Scrolling, AFastFlickGlidesAtTheCappedSpeedAndEndsWhenSlowerThan25) {
    EngineHarness h(scrollConfig(1.3, true));
    h.scrollable(true);
    h.play(flick());
    EXPECT_THAT(h.logs(), ElementsAre("one-finger scroll started at 500,320", "scroll started (1 finger)",
                                      "scroll ended", "momentum started at 6000 pt/s"));
    EXPECT_TRUE(h.engine().gliding());

    // The glide decays with a time constant of 0.45 s from 6000 to 25 points per second.
    const double expectedEnd = 0.08 + 0.45 * std::log(6000.0 / 25.0);
    h.until(expectedEnd - 0.02);
    EXPECT_TRUE(h.engine().gliding());
    h.until(expectedEnd + 0.02);
    EXPECT_FALSE(h.engine().gliding());

    const std::vector<ScrollEvent> s = scrolls(h.events());
    std::vector<ScrollEvent> glide;
    for (const ScrollEvent& e : s) {
        if (e.momentum != "none") glide.push_back(e);
    }
    ASSERT_GT(glide.size(), 100u);
    EXPECT_EQ(glide.front().momentum, "begin");
    EXPECT_EQ(glide[1].momentum, "continue");
    EXPECT_EQ(glide.back().momentum, "end");
    EXPECT_EQ(glide.back().dy, 0);
    for (const ScrollEvent& e : glide) EXPECT_EQ(e.phase, "none");
    // The first glide step covers 1/120 s at 6000 points per second, slightly decayed.
    EXPECT_EQ(glide.front().dy, 49);
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
}

TEST(Scrolling, ZeroOrNegativeDecayGlidesAsIf0point05) {
    for (const double decay : {0.0, -1.0, 0.05}) {
        Config config = scrollConfig(1.3, true);
        config.momentumDecaySeconds = decay;
        EngineHarness h(config);
        h.scrollable(true);
        h.play(flick());
        const double expectedEnd = 0.08 + 0.05 * std::log(6000.0 / 25.0);
        h.until(expectedEnd - 0.01);
        EXPECT_TRUE(h.engine().gliding()) << decay;
        h.until(expectedEnd + 0.01);
        EXPECT_FALSE(h.engine().gliding()) << decay;
    }
}

struct LiftCase {
    const char* name;
    double liftAt;  // the last frame is at 0.05 s
    bool glides;
};

class FlickRecency : public ::testing::TestWithParam<LiftCase> {};

TEST_P(FlickRecency, GlidesOnlyWhenTheLastMovementIsUnder50msOld) {
    EngineHarness h(scrollConfig(1.3, true));
    h.scrollable(true);
    h.play(Script{{0, {{0, 500, 400}}}, {0.01, {{0, 500, 420}}}, {0.02, {{0, 500, 440}}}, {0.03, {{0, 500, 460}}},
                  {0.04, {{0, 500, 480}}}, {0.05, {{0, 500, 500}}}});
    h.frame(GetParam().liftAt, {});
    EXPECT_EQ(h.engine().gliding(), GetParam().glides);
    EXPECT_EQ(h.logs().back(), GetParam().glides ? "momentum started at 1485 pt/s" : "scroll ended");
    h.until(5);
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, FlickRecency,
                         ::testing::Values(LiftCase{"JustBelow", 0.09, true},
                                           // 0.1 - 0.05 is exactly 0.05 in binary.
                                           LiftCase{"Exactly", 0.1, false}, LiftCase{"JustAbove", 0.11, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scrolling, MovementSlowerThan150PointsPerSecondDoesNotGlide) {
    EngineHarness h(scrollConfig(1.0, true));
    h.scrollable(true);
    // One point per frame: 100 points per second.
    h.play(oneFingerScroll(1, 20));
    h.frame(0.22, {});
    EXPECT_FALSE(h.engine().gliding());
    EXPECT_EQ(h.logs().back(), "scroll ended");
}

TEST(Scrolling, AFingerLandingDuringAGlideStopsItFirstAndPostsNothingElse) {
    EngineHarness h(scrollConfig(1.3, true));
    h.scrollable(true);
    h.play(flick());
    h.until(0.5);
    ASSERT_TRUE(h.engine().gliding());
    h.clearEvents();
    // Held long enough to press, but a touch that stopped a glide never presses or taps.
    h.play(still(0.5, 0.7, {{3, 900, 900}}) + lift(0.71));
    EXPECT_FALSE(h.engine().gliding());
    EXPECT_THAT(h.events(), ElementsAre("scroll dx=0 dy=0 phase=none momentum=end", "move 900,900"));
    EXPECT_THAT(h.logs(), ElementsAre("touch stopped the scroll"));
}

TEST(Scrolling, RealMouseDuringAGlideMovesTheRestOfTheGlideToThePointer) {
    FakePointer pointer;
    EngineHarness h(scrollConfig(1.3, true), &pointer);
    h.scrollable(true);
    h.play(flick());
    h.until(0.1);
    EXPECT_EQ(h.records().lastPostedPoint(), (Point{500, 320})) << "where the scroll began";
    h.engine().realMouseUsed("(mouse/trackpad event type 5 at 1,1)");
    pointer.where = Point{40, 60};
    h.until(0.12);
    EXPECT_EQ(h.records().lastPostedPoint(), (Point{40, 60}));
    // The pointer cannot be read: back to where the scroll began.
    pointer.where.reset();
    h.until(0.14);
    EXPECT_EQ(h.records().lastPostedPoint(), (Point{500, 320}));
    ASSERT_TRUE(h.engine().gliding());
}

TEST(Scrolling, AScrollStartsAtTheFingersAndNotAtThePointer) {
    // A glide that followed the real pointer does not take the next scroll with it.
    FakePointer pointer;
    EngineHarness h(scrollConfig(1.3, true), &pointer);
    h.scrollable(true);
    h.play(flick());
    h.until(0.1);
    h.engine().realMouseUsed("(mouse/trackpad event type 5 at 1,1)");
    h.until(4);
    h.play(moving(4, 4.03, {{0, 400, 500, 400, 530}, {1, 600, 500, 600, 530}}));
    EXPECT_EQ(h.records().lastPostedPoint(), (Point{500, 500}));
}

}  // namespace
}  // namespace quorvia::testing
