/*
 * Checks that programs are started from an absolute path, that paths naming no runnable program
 * are refused, and that a desktop's own launcher is opened by typing its key chord. The first two
 * tests use real files in the temporary folder; the third records the typed keys in a simulated
 * output. Outcomes are read straight after openApplication returns, so the tests rely on the
 * callback having run by then.
 */
#include "platform/qt/QtLauncher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/qt/EventLoop.h"
#include "platform/sim/SimEventOutput.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

TEST(QtLauncher, StartsTheNamedProgramWithItsFixedArgumentsAndNoShell) {
    EventLoop::ensureApplication();
    // The process id keeps test runs going on at the same time apart. Clearing the folder first
    // matters because a file left by an earlier process with the same id would satisfy the exists
    // check below.
    const fs::path folder = fs::temp_directory_path() / ("quorvia-launcher-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A shell would split this at the space and the semicolon; the launcher passes it whole.
    const fs::path whole = folder / "one two;three";
    QtLauncher launcher({whole.string()});

    // The outer optional tells whether the callback ran, the inner one carries its error. Success
    // is therefore a filled outer holding an empty inner, which differs from a callback that never
    // came.
    std::optional<std::optional<std::string>> outcome;
    launcher.openApplication("/usr/bin/touch", [&](std::optional<std::string> error) { outcome = error; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, std::nullopt);
    // The program runs detached: give it up to two seconds to create its file.
    for (int i = 0; i < 400 && !fs::exists(whole); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(whole));
    // Split at the space, the argument would begin with folder/one, and touch would have created
    // that file.
    EXPECT_FALSE(fs::exists(folder / "one"));
    EXPECT_FALSE(fs::exists(folder / "three"));
    fs::remove_all(folder);
}

TEST(QtLauncher, RefusesWhatIsNoAbsolutePathToAProgram) {
    QtLauncher launcher;
    const fs::path text = fs::temp_directory_path() / ("quorvia-launcher-text-" + std::to_string(::getpid()));
    std::ofstream(text) << "not a program";
    // Without any execute permission the file is still present and its path absolute, so only the
    // missing permission marks it as no program.
    fs::permissions(text, fs::perms::owner_read | fs::perms::owner_write);
    struct Row {
        const char* path;
        const char* error;
    };
    // The first two rows fail on the form of the path: "touch" is not looked up on PATH. The last
    // two are absolute, but one does not exist and the other is a folder, whose execute bits do
    // not make it a program.
    const Row rows[] = {
        {"touch", "not an absolute path"},
        {"", "not an absolute path"},
        {"/nonexistent/launcher", "no program there"},
        {"/usr/bin", "no program there"},
    };
    for (const Row& row : rows) {
        std::optional<std::optional<std::string>> outcome;
        launcher.openApplication(row.path, [&](std::optional<std::string> error) { outcome = error; });
        ASSERT_TRUE(outcome.has_value()) << row.path;
        EXPECT_EQ(*outcome, std::optional<std::string>(row.error)) << row.path;
    }
    std::optional<std::optional<std::string>> outcome;
    launcher.openApplication(text.string(), [&](std::optional<std::string> error) { outcome = error; });
    // Comparing the nested optional whole also fails when the callback never ran, since an empty
    // outer optional differs from one holding an error.
    EXPECT_EQ(outcome, std::optional<std::optional<std::string>>(std::string("no program there")));
    fs::remove(text);
}

// The desktop's launcher is its key chord, typed once through the output; a desktop that binds none
// has no launcher, and nothing is typed.
TEST(QtLauncher, OpensTheDesktopsLauncherByItsChord) {
    struct Row {
        const char* desktop;
        bool opens;
    };
    const Row rows[] = {{"GNOME", true}, {"XFCE", true}, {"MATE", false}, {"other", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desktop);
        const DesktopShortcuts& shortcuts = DesktopShortcuts::forDesktop(row.desktop);
        SimEventOutput keys;
        QtLauncher launcher(keys, shortcuts);
        EXPECT_EQ(launcher.openDesktopLauncher(), row.opens);
        if (!row.opens) {
            EXPECT_TRUE(keys.posted.empty());
            continue;
        }
        // One chord makes two records, a press and then a release, both carrying the same
        // shortcut.
        ASSERT_EQ(keys.posted.size(), 2u);
        for (const SimEventOutput::Record& r : keys.posted) {
            EXPECT_EQ(r.kind, SimEventOutput::Kind::shortcut);
            EXPECT_EQ(r.shortcut.action, Shortcut::Action::launcher);
            EXPECT_EQ(r.shortcut.name, shortcuts[Shortcut::Action::launcher].name);
        }
        EXPECT_TRUE(keys.posted[0].down);
        EXPECT_FALSE(keys.posted[1].down);
    }
    EXPECT_FALSE(QtLauncher().openDesktopLauncher()) << "no output to type with";
}

}  // namespace
}  // namespace quorvia
