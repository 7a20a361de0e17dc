// What the virtual pointer is told: positions over the layout's extent, wheel turns as axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/wayland/VirtualPointerUnits.h"

namespace quorvia {
namespace {

struct PositionRow {
    const char* name;
    Point p;
    Rect layout;
    AbsolutePosition expected;
};

class AbsolutePositionTest : public ::testing::TestWithParam<PositionRow> {};

TEST_P(AbsolutePositionTest, SpreadsPointsOverTheLayoutsExtent) {
    EXPECT_EQ(absolutePosition(GetParam().p, GetParam().layout), GetParam().expected);
}

constexpr Rect fullHd{0, 0, 1920, 1080};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Points, AbsolutePositionTest,
    ::testing::Values(PositionRow{"origin", {0, 0}, fullHd, {0, 0, 30720, 17280}},
                      PositionRow{"inside", {300, 200}, fullHd, {4800, 3200, 30720, 17280}},
                      PositionRow{"sixteenthsOfAPoint", {10.5, 0.0625}, fullHd, {168, 1, 30720, 17280}},
                      PositionRow{"beyondTheEdgesIsPinned", {-5, 5000}, fullHd, {0, 17280, 30720, 17280}},
                      // A display left of the primary one: the layout starts at a negative x.
                      PositionRow{"layoutLeftOfZero", {-1280, 100}, {-1280, 0, 3200, 1080}, {0, 1600, 51200, 17280}},
                      PositionRow{"notANumber", {nan, nan}, fullHd, {0, 0, 30720, 17280}},
                      PositionRow{"emptyLayoutIsOnePoint", {3, 3}, {0, 0, 0, nan}, {16, 16, 16, 16}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AxesRow {
    const char* name;
    WheelTurn turn;
    WheelAxes expected;
};

class WheelAxesTest : public ::testing::TestWithParam<AxesRow> {};

TEST_P(WheelAxesTest, TurnsBecomeWaylandAxesWithTheirClicks) {
    EXPECT_EQ(wheelAxes(GetParam().turn), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, WheelAxesTest,
    ::testing::Values(AxesRow{"none", {}, {}},
                      // The wheel turned up scrolls towards the top: negative on Wayland.
                      AxesRow{"oneClickUp", {1, 0, 120, 0}, {{-7.5, -1}, {}}},
                      AxesRow{"twoClicksDown", {-2, 0, -240, 0}, {{15, 2}, {}}},
                      AxesRow{"right", {0, 1, 0, 120}, {{}, {7.5, 1}}},
                      AxesRow{"left", {0, -1, 0, -120}, {{}, {-7.5, -1}}},
                      // Nothing between clicks; a click's value leaves out what
                      // filled it beyond the click.
                      AxesRow{"quarterClickSendsNothing", {0, 0, 30, 0}, {}},
                      AxesRow{"clickWithAFraction", {1, 0, 150, 0}, {{-7.5, -1}, {}}},
                      // The click a scroll's end rounds up to, with its value.
                      AxesRow{"roundedClickAlone", {1, 0, 0, 0}, {{-7.5, -1}, {}}},
                      AxesRow{"both", {1, -1, 60, -60}, {{-7.5, -1}, {-7.5, -1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvia
