// The touch overlay on virtual time with an in-memory window: circles follow fingers in window
// points, fade when a finger lifts, and the probes look through the window.
#include "aids/TouchOverlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/SimOverlaySurface.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Fingers = std::vector<GestureEngine::Touch>;
// Gives a braced list its type. The points are global ones, as the engine's touches are, not
// window points.
Fingers fingers(Fingers list) { return list; }

class TouchOverlayTest : public ::testing::Test {
protected:
    // Circle centres, fading or not, in circle order.
    std::vector<std::pair<Point, bool>> shown() const {
        std::vector<std::pair<Point, bool>> result;
        for (const auto& [circle, c] : surface.circles) result.emplace_back(c.at, c.fading);
        return result;
    }

    // The overlay comes after the clock, surface and set it is given, so it is built after them
    // and destroyed before them.
    VirtualScheduler clock{0};
    SimOverlaySurface surface;
    std::unordered_set<std::uint64_t> seeThrough;
    TouchOverlay overlay{clock, surface, seeThrough};
    // The display does not start at 0, so a missing conversion to window points would show: x 1540
    // must become 100.
    static constexpr Rect display{1440, 0, 1920, 1080};
};

TEST_F(TouchOverlayTest, CirclesFollowFingersInWindowPointsAndALiftedOneFadesThenGoes) {
    overlay.attach(display);
    EXPECT_EQ(surface.shownOn, display);
    overlay.update(fingers({{1, {1440, 0}}}));
    EXPECT_THAT(shown(), ElementsAre(std::pair{Point{0, 0}, false})) << "the display's corner is the window's";
    overlay.update(fingers({{1, {1540, 50}}, {2, {2000, 500}}}));
    EXPECT_THAT(shown(), ElementsAre(std::pair{Point{100, 50}, false}, std::pair{Point{560, 500}, false}));

    // A finger missing from the list has lifted. Its circle stays at its last point and starts to
    // fade.
    overlay.update(fingers({{2, {2000, 510}}}));
    EXPECT_THAT(shown(), ElementsAre(std::pair{Point{100, 50}, true}, std::pair{Point{560, 510}, false}));
    EXPECT_EQ(surface.circles.begin()->second.fadeSeconds, 0.25);
    // The same finger id back while the old circle fades: a circle of its own.
    clock.advance(0.1);
    overlay.update(fingers({{1, {1440, 0}}, {2, {2000, 510}}}));
    // The fading circle, finger 2's and the new one for finger 1.
    EXPECT_EQ(surface.circles.size(), 3u);
    // 0.31 s after the lift the first circle is gone, while finger 1's new circle stays. It was
    // added last, so it follows finger 2's in circle order.
    clock.advance(0.21);
    EXPECT_THAT(shown(), ElementsAre(std::pair{Point{560, 510}, false}, std::pair{Point{0, 0}, false}));
    EXPECT_EQ(overlay.dotCount(), 2u);

    overlay.clear();
    clock.advance(0.31);
    EXPECT_THAT(surface.circles, IsEmpty());
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(TouchOverlayTest, NothingIsDrawnUnattachedWithoutAWindowOrWhileOff) {
    overlay.update(fingers({{1, {1500, 10}}}));
    overlay.attach(std::nullopt);
    overlay.update(fingers({{1, {1500, 10}}}));
    EXPECT_THAT(surface.circles, IsEmpty());

    overlay.attach(display);
    overlay.update(fingers({{1, {1500, 10}}}));
    // Turned off in the middle of a touch: the circle fades as if the finger had lifted, and the
    // update below, with the finger still down, adds none.
    overlay.setEnabled(false);
    EXPECT_THAT(shown(), ElementsAre(std::pair{Point{60, 10}, true})) << "a finger down leaves no circle behind";
    overlay.update(fingers({{1, {1500, 10}}}));
    clock.advance(0.31);
    EXPECT_THAT(surface.circles, IsEmpty());
    overlay.setEnabled(true);
    overlay.update(fingers({{1, {1500, 10}}}));
    EXPECT_EQ(surface.circles.size(), 1u);

    SimOverlaySurface noCompositor;
    // A surface that cannot show a window leaves the overlay unattached, and updates then draw
    // nothing.
    noCompositor.canShow = false;
    TouchOverlay skipped(clock, noCompositor, seeThrough);
    skipped.attach(display);
    EXPECT_FALSE(skipped.attached());
    skipped.update(fingers({{1, {1500, 10}}}));
    EXPECT_THAT(noCompositor.circles, IsEmpty());
}

TEST_F(TouchOverlayTest, ProbesLookThroughTheWindowOfTheDisplayItIsOn) {
    overlay.attach(display);
    // The surface numbers its windows from 1, so the 2 below means a new window, with the old
    // number taken out of the set.
    EXPECT_THAT(seeThrough, ::testing::UnorderedElementsAre(1u));
    overlay.update(fingers({{1, {1500, 10}}}));
    overlay.clear();
    overlay.attach(Rect{0, 0, 1440, 900});  // moved: the old window and its fading circle go at once
    EXPECT_THAT(seeThrough, ::testing::UnorderedElementsAre(2u));
    EXPECT_THAT(surface.circles, IsEmpty());
    // Long enough for the removed circle's fade to have ended, with its window already gone.
    clock.advance(1);
    overlay.attach(std::nullopt);
    EXPECT_THAT(seeThrough, IsEmpty());
}

}  // namespace
}  // namespace quorvia
