/*
 * Checks how the command line picks a mode and what the executable does when none fits. The choice
 * is tested on a table kept here, and the table built into the program is then held against it, so
 * the two must agree in order, flags and argument counts. The remaining tests run the executable
 * and check its status and which stream gets the text. When a mode is added or moved, fullTable,
 * the built table and the usage text have to change together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "entry/EntryTestSupport.h"
#include "entry/Modes.h"
#include "entry/Usage.h"
#include "settings/Brand.h"

namespace quorvia {
namespace {

using testing::runQuorvia;

// Fills the handler field of fullTable, whose rows are chosen and compared here but not run.
void noRun(Arguments, std::size_t) {}

// The full order of modes, including those the build does not have yet, so that the selection
// rule is proven on every row it will serve.
constexpr Mode fullTable[] = {
    {"capture", "--capture", 0, noRun},   {"render-ui", "--render-ui", 1, noRun},
    {"check-device", "--check-device", 1, noRun}, {"fuzz", "--fuzz", 0, noRun},
    {"describe", "--describe", 1, noRun}, {"decode", "--decode", 2, noRun},
    {"decode", "--decode", 1, noRun},     {"replay", "--replay", 1, noRun},
};

// flagAt counts the executable path as index 0, so the first real argument is at 1. It is not
// checked when no mode is expected.
struct ChoiceRow {
    const char* name;
    std::vector<std::string> args;  // after the executable path
    const char* mode;               // nullptr: no mode
    std::size_t flagAt;
};

// Rows are tried in table order, and a row matches if the first occurrence of its flag has enough
// arguments after it. With "--fuzz --render-ui", render-ui comes earlier in the table but lacks
// its one argument, so fuzz at index 1 wins. The decode row with two arguments stands before the
// one with one; reversed, the shorter row would take both forms.
TEST(ModeChoiceTest, FirstMatchingRowWinsAndShortFlagsFallThrough) {
    const ChoiceRow rows[] = {
        {"nothing", {}, nullptr, 0},
        {"describeLastHasNoFile", {"--describe"}, nullptr, 0},
        {"describeAnywhere", {"x", "--describe", "f.hex"}, "describe", 2},
        {"captureBeatsDescribe", {"--describe", "f.hex", "--capture"}, "capture", 3},
        {"decodeOneArgumentIsARecording", {"--replay", "s.txt", "--decode", "r.rec"}, "decode", 3},
        {"decodeOneArgumentAlone", {"--decode", "r.rec"}, "decode", 1},
        {"decodeTwoArguments", {"--decode", "d.hex", "r.txt"}, "decode", 1},
        {"renderBeatsFuzz", {"--fuzz", "--render-ui", "out"}, "render-ui", 2},
        {"renderWithoutFolderFallsToFuzz", {"--fuzz", "--render-ui"}, "fuzz", 1},
        {"fuzzNeedsNothingAfterIt", {"--describe", "f.hex", "--fuzz"}, "fuzz", 3},
        {"checkDeviceBeatsFuzz", {"--fuzz", "--check-device", "04e7"}, "check-device", 2},
        {"argumentsMayBeOtherFlags", {"--check-device", "--fuzz"}, "check-device", 1},
        {"onlyFirstOccurrenceCounts", {"--describe", "a.hex", "--describe"}, "describe", 1},
        {"firstOccurrenceTakesTheNextArgument", {"--describe", "--describe", "f.hex"}, "describe", 1},
        {"decodeTakesWhateverFollows", {"--decode", "d.hex", "--decode"}, "decode", 1},
        {"replayNotScrollableAfter", {"--replay", "s.txt", "--not-scrollable"}, "replay", 1},
        {"replayNotScrollableBefore", {"--not-scrollable", "--replay", "s.txt"}, "replay", 2},
        {"unknownArgumentsIgnored", {"--verbose", "--describe", "f.hex"}, "describe", 2},
    };
    for (const ChoiceRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"quorvia"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        std::optional<ModeChoice> choice = chooseMode(fullTable, args);
        if (row.mode == nullptr) {
            EXPECT_FALSE(choice.has_value());
            continue;
        }
        // The choice is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->mode->name, row.mode);
        EXPECT_EQ(choice->flagAt, row.flagAt);
    }
}

TEST(ModeChoiceTest, TheExecutablePathIsNotAnArgument) {
    // The flag sits at index 0, the place of the executable path, and must not be seen there.
    const std::vector<std::string> args{"--fuzz"};
    EXPECT_FALSE(chooseMode(fullTable, args).has_value());
}

TEST(ModeChoiceTest, BuiltTableFollowsTheOrderOfTheFullTable) {
    // Rows are added as their modes are built; whichever exist must keep the full order.
    std::size_t next = 0;
    std::vector<std::string> built;
    // Both tables are walked together, and next only moves forward. Modes of fullTable that are
    // not built are skipped, but a built mode that comes too early or is unknown drives next to
    // the end.
    for (const Mode& m : diagnosticModes()) {
        built.emplace_back(m.name);
        while (next < std::size(fullTable) && fullTable[next].name != m.name) ++next;
        // This must stop the test, because the lines below would otherwise read past the end of
        // fullTable.
        ASSERT_LT(next, std::size(fullTable)) << m.name << " is unknown or out of order";
        EXPECT_EQ(fullTable[next].flag, m.flag);
        EXPECT_EQ(fullTable[next].arguments, m.arguments);
        // Stepping past the matched row matters for decode, which appears twice: a second built
        // row has to be compared with the one-argument entry, not with the first again.
        ++next;
    }
    for (const char* name : {"check-device", "fuzz", "describe", "decode"}) {
        EXPECT_NE(std::find(built.begin(), built.end(), name), built.end()) << name;
    }
}

TEST(ModeChoiceTest, UsageNamesEveryMode) {
    const std::string usage = usageText();
    // Searching by flag means both decode rows are satisfied by one mention.
    for (const Mode& m : fullTable) EXPECT_NE(usage.find(std::string(m.flag)), std::string::npos) << m.flag;
    for (const char* other : {"--hex", "--not-scrollable", "--help", "--version"}) {
        EXPECT_NE(usage.find(other), std::string::npos) << other;
    }
}

// The built executable.

TEST(ProgramEntryTest, AModeWithoutItsOperandsPrintsUsageToStandardErrorWithStatus2) {
    // "--hex" is a known option but selects no mode, so alone it ends like a mode that lacks its
    // operands.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--describe"}, {"--decode"}, {"--check-device"}, {"--hex"}}) {
        testing::RunResult r = runQuorvia(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usageText());
    }
}

// Without arguments the driver starts; without a desktop session it says what works instead.
TEST(ProgramEntryTest, NoArgumentsWithoutADisplayExplainsTheDriverAndExits0) {
    // runQuorvia copies this process's environment for the child, so the variables are removed
    // here and put back after the run. The values are stored as strings before unsetenv, since the
    // pointer from getenv may not stay valid.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        ::unsetenv(name);
    }
    const testing::RunResult r = runQuorvia({});
    // Restoring comes before the checks, so later tests in this process find their display
    // variables again. Variables that were unset at the start stay unset.
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("needs a desktop session"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--replay"), std::string::npos);
}

// An argument without a leading dash, such as x.hex, is passed over in the search for the name to
// report. Option names are case sensitive, so "--Help" is unknown although "--help" exists.
TEST(ProgramEntryTest, UnknownOptionIsNamedBeforeTheUsage) {
    struct Row {
        std::vector<std::string> args;
        std::string named;
    };
    const Row rows[] = {
        {{"--bogus"}, "--bogus"},
        {{"-v"}, "-v"},
        {{"x.hex", "--frobnicate"}, "--frobnicate"},
        {{"--hex", "--Help"}, "--Help"},
    };
    for (const Row& row : rows) {
        testing::RunResult r = runQuorvia(row.args);
        EXPECT_EQ(r.status, 2) << row.named;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "unknown option " + row.named + "\n" + usageText());
    }
}

TEST(ProgramEntryTest, HelpAndVersionPrintToStandardOutput) {
    testing::RunResult help = runQuorvia({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usageText());
    EXPECT_EQ(help.err, "");

    // The stray "x" in front shows that --version need not be the first argument.
    testing::RunResult version = runQuorvia({"x", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, Brand::name() + " " + Brand::version() + "\n");
}

TEST(ProgramEntryTest, HelpAndVersionNeverShadowAMode) {
    // Either answer will do, since it depends on the build's list; what counts is that the mode
    // ran although --help and --version stand before it.
    testing::RunResult r = runQuorvia({"--help", "--version", "--check-device", "04e7"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "allowed\n" || r.out == "not allowed\n") << r.out;

    // A mode flag short of its argument leaves the field to --help.
    testing::RunResult h = runQuorvia({"--help", "--describe"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, usageText());
}

TEST(ProgramEntryTest, DecodeWithOneArgumentReadsItAsARecording) {
    const std::string descriptor = testing::dataPath("elo_04e7_0022.rdesc.hex");
    // "--decode" takes the descriptor as a recording; hex text is not one.
    testing::RunResult r = runQuorvia({"--decode", descriptor});
    // Status 1 instead of 2 shows that the mode was chosen and failed on its input, rather than
    // being refused for lack of operands.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "not a recording: " + descriptor + "\n");
}

// Both modes have what they need in either order, and fuzz wins because its row comes before
// describe. The count 0 keeps the run free of cases, so the output is a fixed line.
TEST(ProgramEntryTest, FlagOrderDoesNotMatterAndTheTableOrderDecides) {
    const std::string descriptor = testing::dataPath("elo_04e7_0022.rdesc.hex");
    testing::RunResult a = runQuorvia({"--describe", descriptor, "--fuzz", "0"});
    testing::RunResult b = runQuorvia({"--fuzz", "0", "--describe", descriptor});
    for (const testing::RunResult& r : {a, b}) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "fuzz ok: 0 descriptors, 0 touch layouts, 0 frames, no crash\n");
    }
}

}  // namespace
}  // namespace quorvia
