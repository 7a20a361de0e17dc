/*
 * Tests how a raw touch contact becomes a point on a display and how that display is picked.
 * Mapping tests give the mapper fixed bounds through mapWith and compare points; choice tests feed
 * it simulated displays and compare the chosen id, the bounds and the logged line. Construction
 * already makes a choice and logs it, so a capture that should see that line must exist before the
 * mapper.
 */
#include "mapping/DisplayMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/sim/SimDisplays.h"
#include "settings/Log.h"

namespace quorvia {
namespace {

// Captures the log lines written while a test runs.
class LogCapture {
public:
    // The observer keeps a pointer to this object, so the capture must stay where it was built for
    // as long as the observer is set.
    LogCapture() {
        logToFile = false;
        setLogObserver([this](std::string_view m) { lines.emplace_back(m); });
    }
    // Runs before lines is destroyed, so no message can reach a dead vector.
    ~LogCapture() { setLogObserver({}); }
    std::vector<std::string> lines;
};

// A 16:9 panel of the given physical diagonal in millimetres.
SizeMM panel(double diagonalMM) {
    // The diagonal of a 16 by 9 rectangle is the square root of 337, about 18.36 units, so 610 mm
    // gives a unit of 33.2 mm and a panel of about 532 by 299 mm.
    const double unit = diagonalMM / std::sqrt(16.0 * 16.0 + 9.0 * 9.0);
    return {16 * unit, 9 * unit};
}

Display builtIn() { return {1, "eDP-1", true, panel(340), {0, 0, 1440, 900}}; }
Display external(DisplayID id, std::string name, double diagonalMM, Rect bounds) {
    return {id, std::move(name), false, panel(diagonalMM), bounds};
}

const Rect fullHD{0, 0, 1920, 1080};

// The mapper has no displays to choose from, so without the fake bounds point would return
// nothing.
std::optional<Point> mapWith(const Config& config, Contact c, Rect bounds = fullHD) {
    DisplayMapper mapper(config);
    mapper.useFakeBounds(bounds);
    return mapper.point(c);
}

struct MappingRow {
    const char* name;
    Config config;
    Contact contact;
    Point expected;
    Rect bounds = fullHD;
};

// Starts from the default settings and applies one change, so a row states just what differs.
Config with(auto change) {
    Config c;
    change(c);
    return c;
}

TEST(DisplayMapperTest, MapsRawPositionsWithTheCalibration) {
    // A raw value becomes a fraction of its range, clamped to 0...1, times the size less one. With
    // a range of 100...3100, raw 1600 is 1500 / 3000 = 0.5, and 0.5 * 1919 = 959.5. A reversed
    // range of 4095...0 gives raw 0 the fraction 1, hence 1919. A range of width 0 or 1 gives the
    // edge instead of dividing, while 700...702 puts 701 at 0.5.
    const std::vector<MappingRow> rows = {
        {"origin", {}, {0, 0, 0}, {0, 0}},
        {"far corner lands on last point inside", {}, {0, 4095, 4095}, {1919, 1079}},
        {"out of range clamps", {}, {0, 5000, -10}, {1919, 0}},
        {"middle", {}, {0, 2047, 4095}, {2047.0 / 4095 * 1919, 1079}},
        {"swap", with([](Config& c) { c.swapXY = true; }), {0, 4095, 0}, {0, 1079}},
        {"invert x", with([](Config& c) { c.invertX = true; }), {0, 0, 0}, {1919, 0}},
        {"invert y", with([](Config& c) { c.invertY = true; }), {0, 0, 0}, {0, 1079}},
        {"calibrated range", with([](Config& c) { c.rawMinX = 100; c.rawMaxX = 3100; }), {0, 1600, 0}, {959.5, 0}},
        {"reversed range mirrors", with([](Config& c) { c.rawMinX = 4095; c.rawMaxX = 0; }), {0, 0, 0}, {1919, 0}},
        // The raw ranges stay with the raw axes: raw y's range 0...2047 drives the horizontal position.
        {"swap keeps ranges on raw axes",
         with([](Config& c) { c.swapXY = true; c.rawMaxY = 2047; }), {0, 0, 2047}, {1919, 0}},
        {"swap then invert applies to display axes",
         with([](Config& c) { c.swapXY = true; c.invertX = true; }), {0, 4095, 0}, {1919, 1079}},
        {"offset display", {}, {0, 4095, 0}, {-1, 0}, {-1920, 0, 1920, 1080}},
        {"empty range maps to left edge", with([](Config& c) { c.rawMinX = 700; c.rawMaxX = 700; }), {0, 3000, 0}, {0, 0}},
        {"range of width 1 maps to left edge", with([](Config& c) { c.rawMinX = 700; c.rawMaxX = 701; }), {0, 701, 0}, {0, 0}},
        {"range of width 2 divides", with([](Config& c) { c.rawMinX = 700; c.rawMaxX = 702; }), {0, 701, 0}, {959.5, 0}},
        {"empty y range maps to top edge", with([](Config& c) { c.rawMinY = 9; c.rawMaxY = 9; }), {0, 0, 4095}, {0, 0}},
    };
    for (const MappingRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<Point> p = mapWith(row.config, row.contact, row.bounds);
        // Fatal, because the next lines read through p; a missing point ends the whole test, not
        // just the row.
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->x, row.expected.x);
        EXPECT_DOUBLE_EQ(p->y, row.expected.y);
    }
}

TEST(DisplayMapperTest, CalibrationThatIsNotANumberStillGivesPointsOnTheDisplay) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // An infinite range is as bad as a NaN end: (2000 + inf) / (inf + inf) is NaN. Comparisons
    // with NaN are false, so a clamp built on them may hand it on unchanged.
    for (Config c : {with([&](Config& k) { k.rawMinX = nan; }), with([&](Config& k) { k.rawMaxX = inf; }),
                     with([&](Config& k) { k.rawMinY = -inf; k.rawMaxY = inf; })}) {
        std::optional<Point> p = mapWith(c, {0, 2000, 2000});
        ASSERT_TRUE(p);
        EXPECT_TRUE(fullHD.contains(*p)) << p->x << "," << p->y;
    }
}

TEST(DisplayMapperTest, MapsNothingUntilADisplayIsChosen) {
    LogCapture log;
    SimDisplays displays({builtIn()});
    DisplayMapper mapper(Config{}, displays);
    EXPECT_FALSE(mapper.displayID);
    EXPECT_FALSE(mapper.screen);
    // The sole display is built in, and the automatic choice passes over those, so construction
    // ends without one.
    EXPECT_EQ(log.lines, std::vector<std::string>{"touch display not found"});
    EXPECT_FALSE(mapper.point({0, 100, 100}));

    mapper.useFakeBounds({-1920, 0, 1920, 1080});
    // Fake bounds count as a chosen display with id 0, which is what lets point answer.
    EXPECT_EQ(mapper.displayID, 0u);
    EXPECT_EQ(mapper.point({0, 0, 0}), (Point{-1920, 0}));
}

TEST(DisplayMapperTest, MapperWithoutADisplayPortFindsNothing) {
    LogCapture log;
    Config c;
    c.displayName = "HDMI";
    DisplayMapper mapper(c);
    EXPECT_FALSE(mapper.displayID);
    EXPECT_EQ(log.lines, std::vector<std::string>{"touch display not found (looking for \"HDMI\")"});
}

struct ChoiceRow {
    const char* name;
    std::vector<Display> displays;
    std::string displayName;
    std::optional<SizeMM> touchSizeMM;
    std::set<DisplayID> excluded;
    std::optional<DisplayID> expected;
    std::string logLine;
};

// The order is: a display whose name contains the configured text, even if built in or excluded;
// then an external, non-excluded display whose size fits the touch screen; then the first
// external, non-excluded one in list order. A name that matches nothing falls through to the
// automatic steps.
TEST(DisplayMapperTest, ChoosesTheDisplayInTheDocumentedOrder) {
    const SizeMM touch{527, 296};  // about 604 mm diagonal
    // Against the 604.4 mm touch diagonal, 690 mm is off by 85.6 / 604.4 = 0.142, too far to
    // match, while the 610 mm displays are off by 0.009.
    const Display dell = external(7, "DELL U2720Q", 690, {1440, 0, 2560, 1440});
    const Display lg = external(8, "LG HDR 4K", 610, {4000, 0, 1920, 1080});
    const Display lgTwin = external(9, "LG HDR 4K", 610, {5920, 0, 1920, 1080});
    Display unsized = external(10, "Projector", 0, {0, 900, 1024, 768});
    unsized.physicalSizeMM = {0, 0};
    const Display ecran = external(11, "ÉCRAN TACTILE 24", 610, {0, 1440, 1920, 1080});
    const Display othoni = external(12, "ΟΘΌΝΗ", 610, {0, 1440, 1920, 1080});
    const Display monitor = external(13, "Монитор", 610, {0, 1440, 1920, 1080});
    const std::string sizeReason = "size matches the touch screen (604 mm diagonal)";
    // Logged when several external displays are left; with one left the reason is "only external
    // display". Excluded displays do not count, so dell and lg with 7 excluded leave one.
    const std::string firstReason = "first external display; choose another under Touch Display if wrong";

    const std::vector<ChoiceRow> rows = {
        {"name fragment in any case picks even the built-in display", {builtIn(), dell}, "edp", {}, {}, 1,
         "touch display: eDP-1 (chosen in settings) id=1 bounds=(0.0, 0.0, 1440.0, 900.0)"},
        {"name picks an excluded display", {builtIn(), dell, lg}, "u2720", {}, {7}, 7,
         "touch display: DELL U2720Q (chosen in settings) id=7 bounds=(1440.0, 0.0, 2560.0, 1440.0)"},
        {"first display whose name matches", {builtIn(), lg, lgTwin}, "lg hdr", {}, {}, 8,
         "touch display: LG HDR 4K (chosen in settings) id=8 bounds=(4000.0, 0.0, 1920.0, 1080.0)"},
        {"name folds case beyond ASCII", {builtIn(), ecran, dell}, "écran", {}, {}, 11,
         "touch display: ÉCRAN TACTILE 24 (chosen in settings) id=11 bounds=(0.0, 1440.0, 1920.0, 1080.0)"},
        {"Greek names fold", {builtIn(), othoni, monitor}, "οθόνη", {}, {}, 12,
         "touch display: ΟΘΌΝΗ (chosen in settings) id=12 bounds=(0.0, 1440.0, 1920.0, 1080.0)"},
        {"Cyrillic names fold", {builtIn(), othoni, monitor}, "МОНИТОР", {}, {}, 13,
         "touch display: Монитор (chosen in settings) id=13 bounds=(0.0, 1440.0, 1920.0, 1080.0)"},
        {"unknown name falls back to the automatic choice", {builtIn(), dell}, "Sony", {}, {}, 7,
         "touch display: DELL U2720Q (only external display) id=7 bounds=(1440.0, 0.0, 2560.0, 1440.0)"},
        {"size match beats screen order", {builtIn(), dell, lg}, "", touch, {}, 8,
         "touch display: LG HDR 4K (" + sizeReason + ") id=8 bounds=(4000.0, 0.0, 1920.0, 1080.0)"},
        {"equal scores keep screen order", {lg, lgTwin}, "", touch, {}, 8,
         "touch display: LG HDR 4K (" + sizeReason + ") id=8 bounds=(4000.0, 0.0, 1920.0, 1080.0)"},
        {"size match skips excluded displays", {lg, lgTwin}, "", touch, {8}, 9,
         "touch display: LG HDR 4K (" + sizeReason + ") id=9 bounds=(5920.0, 0.0, 1920.0, 1080.0)"},
        {"score 0.142 is no match", {builtIn(), dell}, "", touch, {}, 7,
         "touch display: DELL U2720Q (only external display) id=7 bounds=(1440.0, 0.0, 2560.0, 1440.0)"},
        {"display without a size is not scored", {unsized, dell}, "", touch, {}, 10,
         "touch display: Projector (" + firstReason + ") id=10 bounds=(0.0, 900.0, 1024.0, 768.0)"},
        {"touch screen of zero width is not size-matched", {dell, lg}, "", SizeMM{0, 300}, {}, 7,
         "touch display: DELL U2720Q (" + firstReason + ") id=7 bounds=(1440.0, 0.0, 2560.0, 1440.0)"},
        {"without a touch size the first external display", {builtIn(), dell, lg}, "", {}, {}, 7,
         "touch display: DELL U2720Q (" + firstReason + ") id=7 bounds=(1440.0, 0.0, 2560.0, 1440.0)"},
        {"excluded displays are skipped", {builtIn(), dell, lg}, "", {}, {7}, 8,
         "touch display: LG HDR 4K (only external display) id=8 bounds=(4000.0, 0.0, 1920.0, 1080.0)"},
        {"size of a built-in display never matches", {builtIn()}, "", SizeMM{293, 183}, {}, {},
         "touch display not found"},
        {"everything excluded", {builtIn(), dell}, "", {}, {7}, {}, "touch display not found"},
        {"no displays and a name", {}, "DELL", {}, {}, {}, "touch display not found (looking for \"DELL\")"},
    };
    for (const ChoiceRow& row : rows) {
        SCOPED_TRACE(row.name);
        SimDisplays displays(row.displays);
        Config c;
        c.displayName = row.displayName;
        DisplayMapper mapper(c, displays);
        mapper.touchSizeMM = row.touchSizeMM;
        mapper.excluded = row.excluded;
        // Created after the mapper so that the line logged by the constructor is not captured and
        // the one from refresh stands alone.
        LogCapture log;
        mapper.refresh();
        EXPECT_EQ(mapper.displayID, row.expected);
        EXPECT_EQ(log.lines, std::vector<std::string>{row.logLine});
        if (row.expected) {
            ASSERT_TRUE(mapper.screen);
            EXPECT_EQ(mapper.screen->id, *row.expected);
            EXPECT_EQ(mapper.bounds, mapper.screen->bounds);
        } else {
            EXPECT_FALSE(mapper.screen);
        }
    }
}

TEST(DisplayMapperTest, LogPrintsFractionalBoundsInFull) {
    LogCapture log;
    // 1366.5 and -0.25 are exact in binary, so the expected text has no rounding in it; whole
    // numbers still get one decimal.
    SimDisplays displays({external(3, "HDMI-1", 600, {1366.5, -0.25, 1280, 1024})});
    DisplayMapper mapper(Config{}, displays);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"touch display: HDMI-1 (only external display) id=3 bounds=(1366.5, -0.25, 1280.0, 1024.0)"});
}

TEST(DisplayMapperTest, RefreshFollowsDisplayChangesAndKeepsBoundsWhenNoneIsLeft) {
    LogCapture log;
    // The mapper reads this object again on refresh instead of keeping a copy of the list, so it
    // must outlive the mapper.
    SimDisplays displays({external(3, "HDMI-1", 600, {1920, 0, 1280, 1024})});
    DisplayMapper mapper(Config{}, displays);
    ASSERT_EQ(mapper.displayID, 3u);
    EXPECT_EQ(mapper.point({0, 4095, 4095}), (Point{1920 + 1279, 1023}));

    displays.list.clear();
    mapper.refresh();
    EXPECT_FALSE(mapper.displayID);
    // The old bounds remain, but without a chosen display point maps nothing into them.
    EXPECT_EQ(mapper.bounds, (Rect{1920, 0, 1280, 1024}));
    EXPECT_FALSE(mapper.point({0, 0, 0}));

    // A new configuration takes effect only on refresh.
    displays.list = {external(3, "HDMI-1", 600, {1920, 0, 1280, 1024}), external(4, "DP-2", 600, {0, 0, 800, 600})};
    // Differs in case from DP-2. Without a name the choice would be HDMI-1, the first in the list,
    // so id 4 proves the setting was used.
    mapper.config.displayName = "dp-2";
    EXPECT_FALSE(mapper.displayID);
    mapper.refresh();
    EXPECT_EQ(mapper.displayID, 4u);
}

}  // namespace
}  // namespace quorvia
