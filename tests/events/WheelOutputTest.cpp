// The wheel rules every wheel desktop shares: how scroll points add up to detents (and 120ths of
// one), how a pinch becomes Ctrl + wheel, and the rotation that is skipped with one log line;
// read at the seam a back end implements.
#include "events/WheelOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "support/AllocationCounter.h"
#include "support/ScrollSteps.h"

namespace quorvia {

// Found by the test framework next to the type.
void PrintTo(const WheelTurn& t, std::ostream* out) {
    *out << "detents " << t.vertical << "," << t.horizontal << " units " << t.vertical120 << "," << t.horizontal120;
}

namespace {

// A back end that keeps what it was asked to send.
class RecordingWheels final : public WheelOutput {
public:
    RecordingWheels() : WheelOutput("rotation has no event here; rotate gestures are skipped") {
        turns.reserve(4096);
    }

    struct Zoom {
        std::int32_t detents = 0;
        Point at;
        int openPinches = 0;  // pinches begun and not ended when the zoom came
    };
    std::vector<WheelTurn> turns;  // one per scroll step
    std::vector<Zoom> zooms;
    int openPinches = 0;

    // Sums of the turns so far.
    WheelTurn total() const {
        WheelTurn sum;
        for (const WheelTurn& t : turns) {
            sum.vertical += t.vertical;
            sum.horizontal += t.horizontal;
            sum.vertical120 += t.vertical120;
            sum.horizontal120 += t.horizontal120;
        }
        return sum;
    }

    void move(Point) override {}
    void press(MouseButton, Point, int) override {}
    void release(MouseButton, Point, int) override {}
    void drag(Point, int) override {}
    void shortcut(const Shortcut&, bool) override {}
    void key(std::uint32_t, bool) override {}
    void text(std::string_view) override {}

private:
    void wheel(const ScrollStep&, const WheelTurn& turn) override { turns.push_back(turn); }
    void zoom(std::int32_t detents, Point at) override { zooms.push_back({detents, at, openPinches}); }
    void pinchBegan(Point) override { ++openPinches; }
    void pinchEnded() override { --openPinches; }
};

using testing::operator+;
using testing::slowScroll;
using testing::step;

TEST(WheelOutput, ScrollPointsBecomeDetentsThatFollowTheFingers) {
    struct Row {
        const char* name;
        std::vector<ScrollStep> steps;
        WheelTurn total;  // whole detents, then 120ths: vertical, horizontal
    };
    const std::vector<Row> rows{
        // 700 points are 11 whole detents and 40 points, which the end rounds up.
        {"fingers down turn the wheel up, losing no distance", slowScroll(0, 7, 100), {12, 0, 1400, 0}},
        {"fingers up turn it down", slowScroll(0, -7, 100), {-12, 0, -1400, 0}},
        {"fingers right turn the horizontal wheel left", slowScroll(7, 0, 100), {0, -12, 0, -1400}},
        {"fingers left turn it right", slowScroll(-7, 0, 100), {0, 12, 0, 1400}},
        {"a large step is several detents at once", {step(0, 185, ScrollPhase::began)}, {3, 0, 370, 0}},
        {"less than half a detent left at the end is dropped", slowScroll(0, 29, 1) + slowScroll(0, 29, 1), {0, 0, 116, 0}},
        {"half a detent left at the end is one more", slowScroll(0, 30, 1), {1, 0, 60, 0}},
        {"so is half a detent the other way", slowScroll(0, -30, 1), {-1, 0, -60, 0}},
        {"a cancelled scroll drops what is left",
         {step(0, 59, ScrollPhase::began), step(0, 0, ScrollPhase::cancelled)},
         {0, 0, 118, 0}},
        {"a glide's end rounds what is left",
         {step(0, 30, ScrollPhase::none, MomentumPhase::begin), step(0, 0, ScrollPhase::none, MomentumPhase::end)},
         {1, 0, 60, 0}},
        {"a new scroll starts afresh",
         {step(0, 59, ScrollPhase::changed), step(0, 1, ScrollPhase::began), step(0, 1, ScrollPhase::changed)},
         {0, 0, 122, 0}},
        // A view whose toolkit scrolls further per detent gets fewer for the same points.
        {"a learnt step of 100 points: 7 detents in 700", slowScroll(0, 7, 100, {0, 100}), {7, 0, 840, 0}},
        {"a learnt step of 35 points: 20 detents in 700", slowScroll(0, -7, 100, {0, 35}), {-20, 0, -2400, 0}},
        {"each axis has its own step", slowScroll(7, 7, 100, {70, 0}), {12, -10, 1400, -1200}},
        {"a step too small to be a view's is not believed", slowScroll(0, 7, 100, {0, 1}), {12, 0, 1400, 0}},
        {"nor is one that is not a number", slowScroll(0, 7, 100, {NAN, -INFINITY}), {12, 0, 1400, 0}},
        {"a flood waits: at most 100 detents a step",
         {step(0, 150 * 60, ScrollPhase::began), step(0, 0, ScrollPhase::changed)},
         {150, 0, 150 * 120, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingWheels out;
        for (const ScrollStep& s : row.steps) out.scroll(s);
        EXPECT_EQ(out.turns.size(), row.steps.size()) << "the back end sees every step";
        EXPECT_EQ(out.total(), row.total);
        for (const WheelTurn& t : out.turns) {
            EXPECT_LE(std::abs(t.vertical), WheelDetents::maxDetentsPerStep);
            EXPECT_LE(std::abs(t.vertical120), WheelDetents::maxDetentsPerStep * WheelDetents::unitsPerDetent);
        }
    }
}

// The classic detents fill as the points do, step by step; the 120ths go out at once.
TEST(WheelOutput, DetentsGoOutWhenWholeAndTheRestAtTheEnd) {
    RecordingWheels out;
    out.scroll(step(0, 50, ScrollPhase::began));
    out.scroll(step(0, 50, ScrollPhase::changed));  // 100: one, 40 left
    out.scroll(step(0, 25, ScrollPhase::changed));  // 65: one more, 5 left
    out.scroll(step(0, 20, ScrollPhase::ended));    // 25: less than half, dropped
    EXPECT_EQ(out.turns, (std::vector<WheelTurn>{{0, 0, 100, 0}, {1, 0, 100, 0}, {1, 0, 50, 0}, {0, 0, 40, 0}}));
}

TEST(WheelOutput, APinchIsCtrlWithTheWheelPerTenthOfMagnification) {
    struct Row {
        const char* name;
        double value;
        GesturePhase phase;
        std::int32_t detents;  // 0: no zoom
    };
    const Row rows[] = {
        {"0.05: nothing yet", 0.05, GesturePhase::began, 0},
        {"0.15: one detent in", 0.1, GesturePhase::changed, 1},
        {"0.32: two more", 0.17, GesturePhase::changed, 2},
        {"not a number changes nothing", NAN, GesturePhase::changed, 0},
        {"-0.28: two detents out", -0.3, GesturePhase::changed, -2},
        {"-0.13 at the end: one more out, the rest dropped", -0.05, GesturePhase::ended, -1},
        {"a new pinch starts from zero", 0.09, GesturePhase::began, 0},
        {"0.09 + 0.01 is a whole detent despite rounding", 0.01, GesturePhase::changed, 1},
        {"three tenths are three detents", 0.3, GesturePhase::changed, 3},
        {"cancelled with its last step", -0.1, GesturePhase::cancelled, -1},
    };
    RecordingWheels out;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        out.zooms.clear();
        out.magnify(row.value, row.phase, {300, 200});
        // Every zoom lies within its pinch's beginning and end.
        const bool ends = row.phase == GesturePhase::ended || row.phase == GesturePhase::cancelled;
        EXPECT_EQ(out.openPinches, ends ? 0 : 1);
        if (row.detents == 0) {
            EXPECT_TRUE(out.zooms.empty());
            continue;
        }
        ASSERT_EQ(out.zooms.size(), 1u);
        EXPECT_EQ(out.zooms[0].detents, row.detents);
        EXPECT_EQ(out.zooms[0].at, (Point{300, 200}));
        EXPECT_EQ(out.zooms[0].openPinches, 1);
    }
    EXPECT_TRUE(out.turns.empty());
}

TEST(WheelOutput, RotationIsSkippedAndSaidOnce) {
    test::LogCapture log;
    RecordingWheels out;
    out.rotate(5, GesturePhase::began, {0, 0});
    out.rotate(5, GesturePhase::ended, {0, 0});
    out.rotate(5, GesturePhase::began, {0, 0});
    EXPECT_TRUE(out.turns.empty());
    EXPECT_TRUE(out.zooms.empty());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"rotation has no event here; rotate gestures are skipped"}));
}

TEST(WheelOutput, ScrollAndZoomStepsAllocateNothing) {
    RecordingWheels out;
    out.zooms.reserve(4096);
    out.scroll(step(0, 0, ScrollPhase::began, MomentumPhase::none, {0, 48}));
    const long before = testing::heapAllocations.load();
    for (int i = 0; i < 1000; ++i) {
        out.scroll(step(i % 7, i % 13, ScrollPhase::changed, MomentumPhase::none, {0, 48}));
        out.magnify(0.03, i == 0 ? GesturePhase::began : GesturePhase::changed, {1, 1});
    }
    EXPECT_EQ(testing::heapAllocations.load() - before, 0);
    EXPECT_FALSE(out.zooms.empty());
}

}  // namespace
}  // namespace quorvia
