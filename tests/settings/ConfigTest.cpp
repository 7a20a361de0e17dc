/*
 * Checks how settings travel between a Config record, its JSON form and config.json on disk. The
 * file tests share a fixture that gives a fresh folder and collects log lines; they call load,
 * change the file or the record, call save and then look at the folder. Load and save are linked
 * by what the program remembers of a path: it decides whether a save refuses, first keeps the
 * original as config.json.bad, or simply writes. The order of calls in a test therefore matters,
 * and so does the path it uses.
 */
#include "settings/Config.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/Brand.h"
#include "settings/Log.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test and the log lines written while the test runs.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        logToFile = false;
        setLogObserver([this](std::string_view m) { logged.emplace_back(m); });
        // Process id and test name keep tests that run in parallel out of each other's folders.
        // The folder is still removed first, since an earlier process with the same id may have
        // left one behind.
        folder = fs::temp_directory_path() /
                 ("quorvia-config-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "config.json";
    }
    void TearDown() override {
        // The observer captures this fixture, so it has to be detached before the fixture is
        // destroyed; a later log line would otherwise reach a dead object.
        setLogObserver({});
        fs::remove_all(folder);
    }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next call reads it.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string contents() const { return testing::readFile(file.string()); }
    // Directory order is unspecified, so a test that expects more than one name sorts the result
    // first.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path folder;
    fs::path file;
    std::vector<std::string> logged;
};

// The keys of a pretty-printed object in the order they appear in the text.
std::vector<std::string> keysInTextOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::size_t pos = 0;
    // Matches a line feed, two spaces and a quote, which is how a top-level key starts at an
    // indent of two; deeper keys have more spaces and are passed over. Those four characters are
    // what the + 4 skips. The search goes on from the closing quote, so it always moves forward.
    while ((pos = text.find("\n  \"", pos)) != std::string::npos) {
        std::size_t start = pos + 4;
        std::size_t end = text.find('"', start);
        keys.push_back(text.substr(start, end - start));
        pos = end;
    }
    return keys;
}

TEST(ConfigTest, DefaultRecordHoldsTheDocumentedDefaults) {
    const json expected = json::parse(R"({
        "displayName": "", "swapXY": false, "invertX": false, "invertY": false,
        "rawMinX": 0, "rawMaxX": 4095, "rawMinY": 0, "rawMaxY": 4095,
        "hideCursorWhileTouching": true, "returnPointerAfterTouch": true, "pressDelaySeconds": 0.05,
        "oneFingerScroll": true, "holdToDragSeconds": 0.2, "longPressRightClick": false,
        "longPressSeconds": 0.6, "dragStartDistance": 10, "doubleTapRadius": 25,
        "twoFingerTapSeconds": 0.35, "smoothing": true, "smoothingMinCutoff": 5, "smoothingBeta": 0.03,
        "scrollSpeed": 1.3, "momentum": true, "momentumDecaySeconds": 0.45, "pinchZoom": true,
        "pinchSensitivity": 1.05, "rotate": true, "systemGestures": true, "edgeSwipes": true,
        "touchFeedback": false, "autoKeyboard": true, "palmRejection": true})");
    // The same count is expected of saved files further down, so a new Config field needs its
    // default added to this text and the number changed in those tests too.
    ASSERT_EQ(expected.size(), 32u);
    std::optional<Config> decoded = Config::fromJson(expected);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, Config{});
    EXPECT_EQ(Config{}.toJson().size(), 32u);
}

TEST(ConfigTest, RecordsHoldingNaNAreNeverEqual) {
    Config a;
    // NaN is unequal to itself, so a record holding one differs even from its own copy. Code that
    // compares records to see whether something changed will see a change here.
    a.smoothingBeta = std::nan("");
    EXPECT_FALSE(a == a);
    Config b;
    b.displayName = "DP-1";
    EXPECT_NE(b, Config{});
    EXPECT_EQ(b, b);
}

TEST(ConfigTest, WithoutCalibrationResetsOnlyTheEightCalibrationFields) {
    Config c;
    c.displayName = "HDMI-1";
    c.swapXY = true;
    c.invertX = true;
    c.invertY = true;
    c.rawMinX = 10;
    c.rawMaxX = 3000;
    c.rawMinY = 20;
    c.rawMaxY = 4000;
    c.scrollSpeed = 2;
    c.smoothing = false;
    c.palmRejection = false;

    // The two methods split the record between them: withoutCalibration keeps the scroll,
    // smoothing and palm values and drops the eight others, and resetKeepingCalibration does the
    // reverse. A field moved from one group to the other has to change in both.
    Config gestureOnly = Config{};
    gestureOnly.scrollSpeed = 2;
    gestureOnly.smoothing = false;
    gestureOnly.palmRejection = false;
    EXPECT_EQ(c.withoutCalibration(), gestureOnly);

    Config calibrationOnly = c;
    calibrationOnly.scrollSpeed = Config{}.scrollSpeed;
    calibrationOnly.smoothing = true;
    calibrationOnly.palmRejection = true;
    EXPECT_EQ(c.resetKeepingCalibration(), calibrationOnly);
}

TEST(ConfigTest, FileLivesInXdgConfigHomeOrDotConfig) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because a later setenv or unsetenv may invalidate the pointer that
    // getenv returned.
    const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ASSERT_FALSE(home.empty());
    const fs::path tail = fs::path(Brand::name()) / "config.json";

    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(Config::url(), fs::path("/tmp/xdg-here") / tail);
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // The XDG rules call for absolute paths, so a relative value is treated as if the variable
    // were not set.
    EXPECT_EQ(Config::url(), fs::path(home) / ".config" / tail);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Config::url(), fs::path(home) / ".config" / tail);

    // Nothing has to be done if the variable was not set at the start, because the unsetenv above
    // already left it that way.
    if (savedXdg) ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
}

TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndIsWrittenWithAllKeysSorted) {
    // Neither a nor b exists yet, so a load that may save has to create the missing parent folders
    // as well as the file.
    fs::path nested = folder / "a" / "b" / "config.json";
    EXPECT_EQ(Config::load(true, nested), Config{});
    EXPECT_TRUE(logged.empty());
    std::string text = testing::readFile(nested.string());
    std::vector<std::string> keys = keysInTextOrder(text);
    ASSERT_EQ(keys.size(), 32u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(json::parse(text), Config{}.toJson());
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(ConfigFileTest, MissingFileIsNotCreatedWhenSavingIsOff) {
    // The first argument says whether load may write. With false, even a missing file leaves the
    // disk as it was.
    EXPECT_EQ(Config::load(false, file), Config{});
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigFileTest, FileThatExistsButIsNoRegularFileIsNeverSavedOver) {
    const fs::path fifo = folder / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(file);  // a folder where the file should be
    for (const fs::path& path : {file, fifo}) {
        SCOPED_TRACE(path.string());
        logged.clear();
        EXPECT_EQ(Config::load(true, path), Config{});  // a FIFO must not block the load
        Config changed;
        // The record differs from the defaults, so the refusal below cannot come from there being
        // nothing to save.
        changed.scrollSpeed = 3;
        EXPECT_FALSE(changed.save(path));
        EXPECT_EQ(Config::load(true, path), Config{});
        // Two loads and a refused save give a single line: the second load of a path already
        // reported stays silent.
        EXPECT_EQ(logged, std::vector<std::string>{
                              "config.json cannot be read (not a regular file); using defaults and not saving settings"});
    }
    // A save that writes a temporary file and renames it could replace a FIFO without ever opening
    // it, so the kinds are checked as well as the return value.
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Root reads any file, so as root the unreadable file is tried by a child that runs as nobody.
TEST_F(ConfigFileTest, FileThatCannotBeReadForPermissionsIsLeftAloneWhileRunning) {
    const std::string original = R"({"rawMinX": 300, "swapXY": true})";
    write(original);
    fs::permissions(file, fs::perms::none);
    fs::permissions(folder, fs::perms::all);  // the folder stays writable: only the guard protects the file
    // The outcome is a number because the check may run in a child process, where a failed
    // expectation would not reach the parent's test result: 1 means the load did not give
    // defaults, 2 that the save went through, 3 that the log differs.
    const auto check = [this]() -> int {
        if (Config::load(true, file) != Config{}) return 1;
        Config changed;
        changed.scrollSpeed = 3;
        if (changed.save(file)) return 2;
        if (logged != std::vector<std::string>{"config.json cannot be read (permission denied); using defaults "
                                               "and not saving settings"}) {
            return 3;
        }
        return 0;
    };
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child works on copies of the fixture and the log, and leaves through _exit so that
        // it runs no exit handlers and flushes no output buffers inherited from the parent.
        if (child == 0) {
            // The group has to go first: once setuid has given up root, setgid would be refused.
            // Exit code 10 keeps a failure here apart from the codes of the check.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
            ::_exit(check());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_EQ(check(), 0);
    }
    // Reading is allowed again so that an ordinary user can compare the contents too.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(contents(), original);
}

TEST_F(ConfigFileTest, DeeplyNestedFileIsUnreadableWithoutOverflowingTheStack) {
    // 200 KB of nesting: copying or printing such a value recursively would overflow the stack.
    const int depth = 100000;
    write(R"({"scrollSpeed": 2, "a":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
    const std::string original = contents();
    // The whole file is given up, so even the valid scrollSpeed of 2 is not taken over.
    EXPECT_EQ(Config::load(true, file), Config{});
    EXPECT_EQ(logged, std::vector<std::string>{"config.json unreadable; using defaults"});
    EXPECT_EQ(contents(), original);

    // Nesting up to the limit is still a settings file with unknown members.
    const std::string limit = std::string(Config::maxNesting - 1, '[') + std::string(Config::maxNesting - 1, ']');
    // The enclosing object is a level of its own, so maxNesting - 1 arrays inside it reach the
    // limit exactly, and one more array goes past it.
    EXPECT_EQ(Config::parse(R"({"scrollSpeed": 2, "a":)" + limit + "}").status, Config::Parsed::Status::ok);
    const std::string over = std::string(Config::maxNesting, '[') + std::string(Config::maxNesting, ']');
    EXPECT_EQ(Config::parse(R"({"scrollSpeed": 2, "a":)" + over + "}").status, Config::Parsed::Status::unreadable);
}

TEST_F(ConfigFileTest, PartialFileMergesOverDefaultsAndIsFilledIn) {
    write(R"({"scrollSpeed": 2})");
    Config expected;
    expected.scrollSpeed = 2;
    // The load returns the merged record and also writes the missing keys back, so the file ends
    // up listing every setting.
    EXPECT_EQ(Config::load(true, file), expected);
    EXPECT_TRUE(logged.empty());
    json saved = json::parse(contents());
    EXPECT_EQ(saved.size(), 32u);
    EXPECT_EQ(saved["scrollSpeed"], 2.0);
}

TEST_F(ConfigFileTest, UnknownKeysAreIgnoredAndDroppedWhenSaved) {
    write(R"({"futureSetting": [1, 2], "invertY": true})");
    Config expected;
    expected.invertY = true;
    EXPECT_EQ(Config::load(true, file), expected);
    EXPECT_TRUE(logged.empty());
    json saved = json::parse(contents());
    // Saving writes the record and not the parsed text, so a key that Config has no field for does
    // not survive, and no log line tells of it.
    EXPECT_FALSE(saved.contains("futureSetting"));
    EXPECT_EQ(saved.size(), 32u);
}

TEST_F(ConfigFileTest, IntegerNumbersAreAcceptedForNumberFields) {
    // The last number is the largest unsigned 64-bit integer. Passing it through a signed integer
    // would turn it into -1; as a double it rounds to 2 to the power of 64.
    write(R"({"rawMinX": -5, "rawMaxX": 3000, "longPressSeconds": 1, "pinchSensitivity": 18446744073709551615})");
    Config c = Config::load(false, file);
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(c.rawMinX, -5);
    EXPECT_EQ(c.rawMaxX, 3000);
    EXPECT_EQ(c.longPressSeconds, 1);
    EXPECT_EQ(c.pinchSensitivity, 18446744073709551615.0);
}

TEST_F(ConfigFileTest, ValuesAreNotRangeChecked) {
    write(R"({"rawMinX": 700, "rawMaxX": 700, "scrollSpeed": -3})");
    Config c = Config::load(false, file);
    // Equal minimum and maximum pass through the load, so code that divides by the calibrated
    // range has to deal with a width of zero itself.
    EXPECT_EQ(c.rawMinX, 700);
    EXPECT_EQ(c.rawMaxX, 700);
    EXPECT_EQ(c.scrollSpeed, -3);
}

TEST_F(ConfigFileTest, ValueOfTheWrongTypeTakesItsDefaultAloneAndTheOriginalIsKept) {
    struct Row {
        std::string member;  // merged into a calibrated file
        std::string key;
    };
    const Row rows[] = {
        {R"("smoothing": "yes")", "smoothing"},    // string for a Boolean
        {R"("rawMinX": true)", "rawMinX"},         // Boolean for a number
        {R"("displayName": 3)", "displayName"},    // number for a string
        {R"("scrollSpeed": null)", "scrollSpeed"}, // null for a number
        {R"("swapXY": 1)", "swapXY"},              // number for a Boolean
        {R"("pinchZoom": {"on": true})", "pinchZoom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        // The copy kept for the previous row has to go, or the check that a load without saving
        // makes none would fail.
        fs::remove(folder / "config.json.bad");
        const std::string text = R"({"rawMaxX": 3000, "invertY": true, "momentum": false, )" + row.member + "}";
        write(text);
        Config expected;
        if (row.key != "rawMaxX") expected.rawMaxX = 3000;
        expected.invertY = true;
        expected.momentum = false;

        logged.clear();
        EXPECT_EQ(Config::load(false, file), expected);
        EXPECT_EQ(logged, std::vector<std::string>{"config.json has invalid values; using defaults for " + row.key});
        EXPECT_EQ(contents(), text);  // saving off: untouched
        EXPECT_FALSE(fs::exists(folder / "config.json.bad"));

        // The file still holds the bad value, so the same load with saving on now keeps the
        // original as .bad and writes the repaired record in its place.
        EXPECT_EQ(Config::load(true, file), expected);
        EXPECT_EQ(json::parse(contents()), expected.toJson());
        EXPECT_EQ(testing::readFile((folder / "config.json.bad").string()), text);
    }
    write(R"({"smoothing": "yes", "scrollSpeed": "fast"})");
    logged.clear();
    Config::load(false, file);
    // One line names all the fields that fell back, and not in alphabetical order: smoothing comes
    // before scrollSpeed.
    EXPECT_EQ(logged,
              std::vector<std::string>{"config.json has invalid values; using defaults for smoothing, scrollSpeed"});
}

TEST_F(ConfigFileTest, UnreadableFileIsKeptAsBadBeforeTheFirstSaveOverIt) {
    const std::string typo = R"({"rawMaxX": 3000 "swapXY": true})";  // a missing comma
    write(typo);
    EXPECT_EQ(Config::load(true, file), Config{});
    // Unlike a single bad value, a file that does not parse is not rewritten by the load. The user
    // can still mend the comma; the original is moved aside only when a setting is really saved.
    EXPECT_EQ(contents(), typo);
    EXPECT_FALSE(fs::exists(folder / "config.json.bad"));

    Config changed;
    changed.scrollSpeed = 2;
    ASSERT_TRUE(changed.save(file));
    EXPECT_EQ(testing::readFile((folder / "config.json.bad").string()), typo);
    EXPECT_EQ(Config::load(false, file), changed);
    // Only the first save moves the original aside; later ones leave the .bad copy alone.
    ASSERT_TRUE(Config{}.save(file));
    EXPECT_EQ(testing::readFile((folder / "config.json.bad").string()), typo);
}

TEST_F(ConfigFileTest, SymbolicLinkIsWrittenThroughNotReplaced) {
    const fs::path real = folder / "dotfiles" / "quorvia.json";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << R"({"scrollSpeed": 2})";
    fs::create_symlink("dotfiles/quorvia.json", file);  // relative, as people link their dotfiles

    // The file lacks most keys, so this load already writes through the link once, before the
    // explicit save does so again.
    Config loaded = Config::load(true, file);
    EXPECT_EQ(loaded.scrollSpeed, 2);
    loaded.momentum = false;
    ASSERT_TRUE(loaded.save(file));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Config::fromJson(json::parse(testing::readFile(real.string()))), loaded);
    std::vector<std::string> names = folderEntries();
    std::sort(names.begin(), names.end());
    // Neither a temporary file nor a .bad copy may be left beside the link.
    EXPECT_EQ(names, (std::vector<std::string>{"config.json", "dotfiles"}));
}

TEST_F(ConfigFileTest, SaveRemovesTemporaryFilesAKilledSaveLeft) {
    // The file's and its .bad copy's.
    for (const char* name : {"config.json.a1B2c3", "config.json.zzzzzz", "config.json.bad.Q9w8E7"}) {
        std::ofstream(folder / name) << "{";
    }
    // Not ours: other names, and a folder of the temporary form.
    for (const char* name : {"config.json.bad", "config.json.backup1", "config.json.bad.old", "notes.a1B2c3"}) {
        std::ofstream(folder / name) << "x";
    }
    fs::create_directories(folder / "config.json.dir123");
    // A leftover is known by the file's name, or that of its .bad copy, followed by a dot and six
    // letters or digits. a1B2c3 fits; backup1 has seven characters, and the old in bad.old has
    // three. dir123 fits but is a folder, so it stays.
    ASSERT_TRUE(Config{}.save(file));
    std::vector<std::string> names = folderEntries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config.json", "config.json.backup1", "config.json.bad",
                                               "config.json.bad.old", "config.json.dir123", "notes.a1B2c3"}));
}

// The user edits config.json while the program runs, then changes a setting in the window.
TEST_F(ConfigFileTest, HandEditMadeWhileRunningIsKeptAsBadBeforeTheNextSave) {
    const std::string line = "config.json was changed by hand while running; kept it as config.json.bad before saving";
    Config changed;
    changed.scrollSpeed = 3;
    struct Row {
        const char* name;
        // The edits capture by reference and run inside the loop, so they act on the file that the
        // load has just created.
        std::function<void()> edit;  // after the load
        std::optional<std::string> bad;
    };
    const std::string handEdit = R"({"rawMinX": 300, "swapXY": true})";
    const Row rows[] = {
        {"calibration edited", [&] { write(handEdit); }, handEdit},
        {"made unreadable by a typo", [&] { write("{\"rawMinX\": 300,"); }, "{\"rawMinX\": 300,"},
        {"not touched", [] {}, std::nullopt},
        {"removed", [&] { fs::remove(file); }, std::nullopt},
        {"edited into what the save writes", [&] { write(changed.encoded()); }, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(folder / "config.json.bad");
        fs::remove(file);
        // With no file present this load writes the defaults, which become the contents that the
        // next save compares against.
        ASSERT_EQ(Config::load(true, file), Config{});
        row.edit();
        logged.clear();
        ASSERT_TRUE(changed.save(file));
        EXPECT_EQ(Config::load(false, file), changed);
        if (row.bad) {
            EXPECT_EQ(testing::readFile((folder / "config.json.bad").string()), *row.bad);
            EXPECT_EQ(logged, std::vector<std::string>{line});
        } else {
            EXPECT_FALSE(fs::exists(folder / "config.json.bad"));
            EXPECT_TRUE(logged.empty());
        }
    }

    // The program's own saves are no hand edits, and neither is a file the user created before
    // a load that found none.
    fs::remove(folder / "config.json.bad");
    logged.clear();
    Config again = changed;
    again.momentum = false;
    // A save has to update what is remembered of the file; otherwise the second save would take
    // the first one's output for a hand edit.
    ASSERT_TRUE(again.save(file));
    ASSERT_TRUE(changed.save(file));
    EXPECT_FALSE(fs::exists(folder / "config.json.bad"));
    fs::remove(file);
    // This load finds no file and may not create one, so the text written next is unknown to the
    // program and must be kept before it is overwritten.
    EXPECT_EQ(Config::load(false, file), Config{});
    write(handEdit);
    ASSERT_TRUE(changed.save(file));
    EXPECT_EQ(testing::readFile((folder / "config.json.bad").string()), handEdit);
    // The one line belongs to the last save; the program's own two saves logged nothing.
    EXPECT_EQ(logged, std::vector<std::string>{line});
}

TEST_F(ConfigFileTest, FileThatIsNotAJsonObjectGivesDefaultsAndIsLeftAlone) {
    // Valid JSON such as 42 or an array is treated like broken text, since only an object can hold
    // settings; an empty file is refused as well.
    const std::vector<std::string> files = {
        "[1, 2, 3]", "not json at all", "", "\"scrollSpeed\"", "42", R"({"scrollSpeed": 2)",
        "{\"displayName\": \"\xff\xfe\"}",  // not UTF-8
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        write(text);
        logged.clear();
        // Saving is on, yet the defaults must not be written over a text that could not be
        // understood.
        EXPECT_EQ(Config::load(true, file), Config{});
        EXPECT_EQ(logged, std::vector<std::string>{"config.json unreadable; using defaults"});
        EXPECT_EQ(contents(), text);
    }
}

TEST_F(ConfigFileTest, WrittenNumbersReadBackAsTheSameDouble) {
    Config c;
    // The values need full precision or lie at the ends of the double range, so a writer that
    // rounds to a fixed number of digits would fail the comparison below.
    c.rawMinX = 0.1;
    c.rawMaxX = 1e-300;
    c.rawMinY = 1.0 / 3.0;
    c.rawMaxY = 5e-324;  // smallest denormal
    c.scrollSpeed = DBL_MAX;
    c.pinchSensitivity = -0.0;
    c.smoothingBeta = 1e22;
    c.smoothingMinCutoff = 4095.000000000001;
    c.displayName = "Écran \"LG\" \\ 27";
    ASSERT_TRUE(c.save(file));
    Config back = Config::load(false, file);
    EXPECT_EQ(back, c);
    // Since -0.0 == 0.0, comparing the records cannot notice a lost sign.
    EXPECT_TRUE(std::signbit(back.pinchSensitivity));
    EXPECT_EQ(back.rawMaxY, 5e-324);
}

TEST_F(ConfigFileTest, RecordWithNaNOrInfinityIsNotSavedAndTheOldFileStays) {
    Config good;
    good.scrollSpeed = 2;
    ASSERT_TRUE(good.save(file));
    const std::string before = contents();
    // JSON has no form for these values, and the library would print them as null, which the next
    // load would reject as a wrong type.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -HUGE_VAL}) {
        Config c = good;
        c.momentumDecaySeconds = bad;
        EXPECT_FALSE(c.save(file));
        EXPECT_EQ(contents(), before);
    }
    // The refusal leaves neither a temporary file nor a .bad copy behind.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFileTest, SaveCutShortPartWayLeavesTheOldFileWholeAndNoTemporaryFile) {
    Config old;
    old.displayName = "old";
    ASSERT_TRUE(old.save(file));
    const std::string before = contents();

    // Let a file grow to only 64 bytes: the write of the new contents fails half done.
    // The limit binds root too, so this works wherever the tests run.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again without root rights.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Config fresh;
    fresh.displayName = std::string(500, 'n');
    // The result is held until the limit is lifted, because a failure message written to a file
    // could run into the same limit.
    bool written = fresh.save(file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"config.json"});
    EXPECT_EQ(Config::load(false, file), old);
}

TEST_F(ConfigFileTest, SaveIntoAFolderThatCannotExistFailsQuietly) {
    write("{}");
    Config c;
    // A path below a regular file fails for root too, which a folder without write permission
    // would not.
    EXPECT_FALSE(c.save(file / "config.json"));  // parent is a regular file
    EXPECT_EQ(contents(), "{}");
    // The caller learns of this failure from the return value alone.
    EXPECT_TRUE(logged.empty());
}

TEST_F(ConfigFileTest, SaveReplacesTheFileAndLoadReturnsWhatWasSaved) {
    Config a;
    a.touchFeedback = true;
    ASSERT_TRUE(a.save(file));
    Config b = a;
    b.autoKeyboard = false;
    ASSERT_TRUE(b.save(file));
    EXPECT_EQ(Config::load(true, file), b);
    // The second save meets the program's own earlier output, so it makes no .bad copy.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"config.json"});
}

}  // namespace
}  // namespace quorvia
