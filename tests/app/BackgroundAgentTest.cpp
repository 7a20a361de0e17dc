/*
 * Checks how the background agent builds, installs, queries and removes a systemd user unit, with
 * a simulated command runner and service manager in place of the real ones and real files in a
 * temporary home. A test shapes the shared environment first, then has the fixture build an agent
 * from it, and finally compares the recorded commands, the log lines and the unit file on disk.
 * Expected unit text comes from one template and one matching builder, so those two have to change
 * together. Tests that loop over rows reuse one fixture, so what earlier rows recorded has to be
 * cleared or counted in.
 */
#include "app/BackgroundAgent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "events/LogCapture.h"
#include "platform/sim/SimCommandRunner.h"
#include "platform/sim/SimServiceManager.h"
#include "settings/Brand.h"
#include "support/TestData.h"

namespace quorvia {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// SimCommandRunner. Moved into the unnamed namespace below, it would no longer be found and failed
// comparisons would lose this readable form.
void PrintTo(const SimCommandRunner::Command& command, std::ostream* out) {
    *out << command.program;
    // The brackets show where one argument ends and the next begins, so an empty argument or one
    // holding a space stays visible in a failure message.
    for (const std::string& argument : command.arguments) *out << " [" << argument << "]";
}

namespace {

namespace fs = std::filesystem;
using Command = SimCommandRunner::Command;

// The comment line also contains the text ExecStart=, so code that searched for that text
// anywhere, not at the start of a line, would change the wrong line and fail the comparison with
// unitFor.
const std::string unitTemplate =
    "[Unit]\n"
    "Description=Test driver\n"
    "# ExecStart= is set by the program\n"
    "\n"
    "[Service]\n"
    "ExecStart=\n"
    "Restart=no\n";

// Has to match unitTemplate byte for byte apart from the ExecStart= value, because jobs and
// installed files are compared as whole strings. The value is inserted as given, so callers pass
// it already quoted and escaped.
std::string unitFor(const std::string& execStart) {
    return "[Unit]\n"
           "Description=Test driver\n"
           "# ExecStart= is set by the program\n"
           "\n"
           "[Service]\n"
           "ExecStart=" + execStart + "\n"
           "Restart=no\n";
}

// Takes the list by value so that it can put --user in front. The verb therefore sits at index 1,
// which the unregister test relies on when it picks out the disable command.
Command systemctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--user");
    return {"systemctl", arguments};
}

// Constants in one source file are initialized from top to bottom, so this has to stay above
// enable, disable and inAgent, which are built from it.
const std::string unit = Brand::id() + ".service";
const Command reload = systemctl({"daemon-reload"});
const Command enable = systemctl({"enable", unit});
const Command disable = systemctl({"disable", unit});

// A user's agent-managed unit: the running program's cgroup when its user manager started it.
const std::string inAgent = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "\n";
// Runs under the same user manager as inAgent but ends in a scope of the terminal, so it stands
// for a program the user started by hand.
const std::string inTerminal =
    "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope\n";

// The unit folder in a fresh temporary home, the program at /opt/quorvia/bin/quorvia.
class BackgroundAgentTest : public ::testing::Test {
protected:
    // The process id and test name keep test processes running side by side out of each other's
    // folders, and the removal clears what an aborted run left behind. The unit folder itself is
    // not created here, because some tests check that it still does not exist afterwards.
    void SetUp() override {
        home = fs::temp_directory_path() / ("quorvia-agent-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
        environment.unitFolder = home / ".config/systemd/user";
        environment.executable = "/opt/quorvia/bin/quorvia";
        environment.jobTemplate = unitTemplate;
        environment.controlGroups = inTerminal;
    }
    void TearDown() override { fs::remove_all(home); }

    // Builds a new agent at each call, so whatever an agent remembers ends with it. Tests about
    // memory between calls keep one agent in a variable instead.
    BackgroundAgent agent() { return BackgroundAgent(runner, manager, environment); }
    fs::path unitPath() const { return environment.unitFolder / unit; }
    // Writes the file directly, without the agent, to set up what an earlier installation would
    // have left. The unnamed stream is closed at the end of its statement, so the text is on disk
    // when this returns.
    void install(const std::string& text) const {
        fs::create_directories(environment.unitFolder);
        std::ofstream(unitPath(), std::ios::binary) << text;
    }
    // Keeps a missing file (no value) apart from an empty one (an empty string); the register
    // table has rows for both.
    std::optional<std::string> installed() const {
        if (!fs::exists(unitPath())) return std::nullopt;
        return testing::readFile(unitPath().string());
    }

    // GoogleTest makes a new fixture for each test, so commands, manager state and log lines do
    // not carry over from one test to another, though they do carry over between rows of a loop.
    fs::path home;
    BackgroundAgent::Environment environment;
    SimCommandRunner runner;
    SimServiceManager manager;
    test::LogCapture log;
};

TEST_F(BackgroundAgentTest, UnitIsNamedForTheProductInTheUsersUnitFolder) {
    EXPECT_EQ(BackgroundAgent::label(), Brand::id());
    EXPECT_EQ(agent().unitPath(), home / ".config/systemd/user" / (Brand::id() + ".service"));
}

// The escapes combine: in /opt/a $b 5%/quorvia the percent sign is doubled, the space puts the
// whole path in quotes, and the dollar adds a colon in front of the opening quote, which tells
// systemd not to substitute variables. Paths that cannot be written safely as one word give no job
// at all.
TEST_F(BackgroundAgentTest, JobSetsTheExecStartLineToTheRunningProgramAsSystemdReadsIt) {
    struct Row {
        const char* name;
        std::string executable;
        std::optional<std::string> execStart;  // none: no job
    } rows[] = {
        {"plain path", "/usr/local/bin/quorvia", "/usr/local/bin/quorvia"},
        {"space: one quoted word", "/home/ann/My Apps/quorvia", "\"/home/ann/My Apps/quorvia\""},
        {"percent: not a specifier", "/opt/100%/quorvia", "/opt/100%%/quorvia"},
        {"dollar: not a variable", "/opt/$HOME/quorvia", ":/opt/$HOME/quorvia"},
        {"all three", "/opt/a $b 5%/quorvia", ":\"/opt/a $b 5%%/quorvia\""},
        {"non-ASCII letters", "/home/zo\xC3\xAB/quorvia", "/home/zo\xC3\xAB/quorvia"},
        // A line feed would end ExecStart= and start a line of its own choosing.
        {"line feed", "/tmp/x\nExecStartPre=/bin/rm -rf /home/ann/quorvia", std::nullopt},
        {"carriage return", "/tmp/x\r/quorvia", std::nullopt},
        {"tab", "/tmp/a\tb/quorvia", std::nullopt},
        // systemd refuses executable names holding quotes or backslashes.
        {"double quote", "/tmp/a\"b/quorvia", std::nullopt},
        {"single quote", "/tmp/a'b/quorvia", std::nullopt},
        {"backslash", "/tmp/a\\nb/quorvia", std::nullopt},
        {"not UTF-8", "/tmp/a\xFF/quorvia", std::nullopt},
        {"relative", "bin/quorvia", std::nullopt},
        {"unknown", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        environment.executable = row.executable;
        const std::optional<std::string> job = agent().job();
        // With a template in place, the whole unit text is compared, so a change to any other line
        // of the template fails here too.
        if (row.execStart) {
            EXPECT_EQ(job, unitFor(*row.execStart));
        } else {
            EXPECT_EQ(job, std::nullopt);
        }
    }
}

TEST_F(BackgroundAgentTest, JobMakesTheUnitsConditionNameTheProgramSoARemovedProgramStartsNothing) {
    // Replaces the fixture's template, which has no condition line, with one that has an empty
    // condition for the agent to fill in.
    environment.jobTemplate = "[Unit]\nConditionFileIsExecutable=\n[Service]\nExecStart=\n";
    const std::pair<std::string, std::string> rows[] = {
        {"/usr/bin/quorvia", "/usr/bin/quorvia"},
        {"/opt/a $b 5%/quorvia", "/opt/a $b 5%%/quorvia"},  // no quoting; only '%' means something
    };
    for (const auto& [executable, condition] : rows) {
        environment.executable = executable;
        const std::optional<std::string> job = agent().job();
        ASSERT_TRUE(job.has_value());
        // The line feeds on both sides make the search cover a complete line, so added quotes or
        // trailing text would fail. The job is printed on failure because only this one line is
        // checked.
        EXPECT_NE(job->find("\nConditionFileIsExecutable=" + condition + "\n"), std::string::npos) << *job;
    }
}

// The three templates are a missing one, one with no ExecStart= line and one with two. With two
// lines there is no single place for the program's path, so the agent gives no job, and without a
// job it does not report itself enabled.
TEST_F(BackgroundAgentTest, NoJobWithoutATemplateWithOneExecStartLine) {
    const std::optional<std::string> templates[] = {
        std::nullopt,
        "[Service]\nRestart=no\n",
        "[Service]\nExecStart=\nExecStart=/bin/true\n",
    };
    for (const std::optional<std::string>& text : templates) {
        SCOPED_TRACE(text.value_or("(missing)"));
        environment.jobTemplate = text;
        EXPECT_EQ(agent().job(), std::nullopt);
        EXPECT_FALSE(agent().enabled());
    }
}

// A unit file that already exists is left alone when the agent itself started the program, even if
// it is outdated or empty. Otherwise the file is written and loaded unless its text is current and
// the manager reports it enabled. A failed load still leaves the new file in place.
TEST_F(BackgroundAgentTest, RegisterWritesAndLoadsTheUnitOnlyWhenItIsNotInPlace) {
    const std::string current = unitFor("/opt/quorvia/bin/quorvia");
    const std::string moved = unitFor("/home/ann/Downloads/quorvia");
    struct Row {
        const char* name;
        std::optional<std::string> before;  // the unit file as found
        bool byAgent;
        std::optional<std::string> state;  // the manager's word on the unit file
        int enableStatus;
        std::vector<Command> commands;
        std::vector<std::string> logged;
        std::optional<std::string> after;
    } rows[] = {
        {"nothing installed", std::nullopt, false, "static", 0, {reload, enable},
         {"start-on-plug-in agent installed"}, current},
        {"installed from here and enabled", current, false, "static", 0, {}, {}, current},
        {"installed from here, not enabled", current, false, "disabled", 0, {reload, enable},
         {"start-on-plug-in agent installed"}, current},
        {"installed from here, no manager to ask", current, false, std::nullopt, 0, {reload, enable},
         {"start-on-plug-in agent installed"}, current},
        {"program moved", moved, false, "static", 0, {reload, enable}, {"start-on-plug-in agent installed"}, current},
        {"program moved, started by the agent", moved, true, "static", 0, {}, {}, moved},
        {"empty file, started by the agent", "", true, "static", 0, {}, {}, ""},
        {"nothing installed, started by the agent", std::nullopt, true, "static", 0, {reload, enable},
         {"start-on-plug-in agent installed"}, current},
        {"systemctl fails with 5", std::nullopt, false, "static", 5, {reload, enable},
         {"could not load start-on-plug-in agent (systemctl 5)"}, current},
        {"systemctl cannot start", std::nullopt, false, "static", -1, {reload},
         {"could not load start-on-plug-in agent (systemctl -1)"}, current},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the whole folder tree, so a row with no earlier file also tests that registering
        // creates the folders.
        fs::remove_all(home / ".config");
        if (row.before) install(*row.before);
        environment.controlGroups = row.byAgent ? inAgent : inTerminal;
        runner.commands.clear();
        manager.state = row.state;
        // A positive status fails the enable command alone, so both commands are recorded. A
        // negative one applies to every command, so the reload already fails and enable is not
        // tried. The row is captured by reference, which holds because the agent runs within the
        // same pass of the loop.
        runner.status = [&row](const Command& c) {
            if (c == enable || row.enableStatus < 0) return row.enableStatus;
            return 0;
        };
        log.lines.clear();

        agent().registerAgent();

        EXPECT_EQ(runner.commands, row.commands);
        EXPECT_EQ(log.lines, row.logged);
        EXPECT_EQ(installed(), row.after);
    }
}

TEST_F(BackgroundAgentTest, EnabledNeedsTheCurrentUnitAndTheManagersWordAndStartsNoProgram) {
    EXPECT_FALSE(agent().enabled());
    // Without a unit file the answer is no before the manager is consulted.
    EXPECT_TRUE(manager.asked.empty());  // nothing to ask about

    install(unitFor("/opt/quorvia/bin/quorvia"));
    // What `systemctl is-enabled` answers 0 for, and what it does not.
    const std::pair<std::optional<std::string>, bool> states[] = {
        {"static", true},    {"enabled", true}, {"enabled-runtime", true}, {"alias", true},
        {"indirect", true},  {"generated", true}, {"disabled", false},     {"masked", false},
        {"linked", false},   {"bad", false},     {"", false},              {std::nullopt, false},
    };
    for (const auto& [state, enabled] : states) {
        SCOPED_TRACE(state.value_or("(no manager)"));
        manager.state = state;
        EXPECT_EQ(agent().enabled(), enabled);
    }
    // Builds a list with one copy of the unit name for each state: twelve states, twelve
    // questions. A new agent is made for each state, so no earlier yes can stand in for an answer.
    EXPECT_EQ(manager.asked, std::vector<std::string>(std::size(states), unit));
    // The state comes from the service manager interface, so checking it does not run systemctl.
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(BackgroundAgentTest, TheManagersYesHoldsWhileTheUnitFileIsTheSameOne) {
    install(unitFor("/opt/quorvia/bin/quorvia"));
    BackgroundAgent checked = agent();
    // One agent is kept for the whole test because the remembered yes belongs to it. No state is
    // set beforehand, so this counts on the simulated manager reporting an enabled one from the
    // start.
    for (int second = 0; second < 3; ++second) EXPECT_TRUE(checked.enabled());
    EXPECT_EQ(manager.asked.size(), 1u) << "asked once for the same file";

    // Rewritten (as register does, a new file renamed in): asked again, and a no is never kept.
    const fs::path rewritten = unitPath().string() + ".new";
    // The text is the same as before, so the agent has to notice that the file is a different one,
    // not that its content changed.
    std::ofstream(rewritten, std::ios::binary) << unitFor("/opt/quorvia/bin/quorvia");
    fs::rename(rewritten, unitPath());
    manager.state = "masked";
    EXPECT_FALSE(checked.enabled());
    EXPECT_FALSE(checked.enabled());
    manager.state = "static";
    EXPECT_TRUE(checked.enabled());
    // One question for the first three calls, two while masked because a no is asked again, and
    // one for the new yes make four.
    EXPECT_EQ(manager.asked.size(), 4u);

    // Gone: no yes from memory.
    fs::remove(unitPath());
    EXPECT_FALSE(checked.enabled());
}

TEST_F(BackgroundAgentTest, AProgramRunFromItsBuildTreeNeverRegistersAndSaysSoOnce) {
    environment.buildTree = true;
    // Both calls go to the same agent, since the single log line expected below depends on it
    // remembering that it has already spoken.
    BackgroundAgent fromBuildTree = agent();
    fromBuildTree.registerAgent();
    fromBuildTree.registerAgent();

    EXPECT_TRUE(runner.commands.empty());
    EXPECT_FALSE(fs::exists(environment.unitFolder));
    EXPECT_EQ(log.lines, std::vector<std::string>{"start-on-plug-in agent not registered: this program runs from its "
                                                  "build tree; an installed copy registers itself"});
}

// Where no user service manager runs, `systemctl --user is-enabled` still reads the unit files and
// says "enabled" while every load fails: the agent is not in place (step 3 stays unticked) until a
// manager has it.
TEST_F(BackgroundAgentTest, WithoutAUserServiceManagerTheAgentIsNotEnabledAndItsLoadFailureIsLogged) {
    manager.state.reset();
    runner.status = [](const Command&) { return 1; };  // every load fails
    agent().registerAgent();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"could not load start-on-plug-in agent (systemctl 1)"}));
    EXPECT_FALSE(agent().enabled());

    // Nothing is registered again: the failed load left the unit file written, so the manager's
    // answer alone turns the result to yes.
    manager.state = "enabled";  // the manager comes up and reads the unit
    EXPECT_TRUE(agent().enabled());
}

TEST_F(BackgroundAgentTest, RegisterWithoutAJobOnlySaysSo) {
    environment.jobTemplate.reset();
    agent().registerAgent();
    environment.jobTemplate = unitTemplate;
    // The line feeds would add an [Install] section to the unit, so this path gives no job even
    // though the template is back.
    environment.executable = "/tmp/x\n[Install]\nWantedBy=default.target";
    agent().registerAgent();

    EXPECT_TRUE(runner.commands.empty());
    // A missing template and an unusable path end in the same message, one for each of the two
    // calls.
    EXPECT_EQ(log.lines, (std::vector<std::string>(2, "start-on-plug-in agent: bundled job missing")));
    EXPECT_FALSE(fs::exists(environment.unitFolder));
}

TEST_F(BackgroundAgentTest, UnwritableUnitFolderIsLoggedAndNothingIsLoaded) {
    // A plain file named .config makes creating the folders below it fail for every user,
    // including root, whom a read-only folder would not stop.
    std::ofstream(home / ".config") << "a file where the folder should be";
    agent().registerAgent();

    EXPECT_TRUE(runner.commands.empty());
    // Stops the test here if the count is wrong, because the next check reads the first element.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("could not write start-on-plug-in agent: " +
                                         environment.unitFolder.string() + ": "))
        << log.lines[0];
}

TEST_F(BackgroundAgentTest, UnregisterDisablesDeletesAndReloadsAndAlwaysSaysRemoved) {
    // The second pass needs no clearing of its own, since unregistering in the first pass has
    // already deleted the file.
    for (const bool wasInstalled : {true, false}) {
        SCOPED_TRACE(wasInstalled ? "installed" : "nothing installed");
        if (wasInstalled) install(unitFor("/opt/quorvia/bin/quorvia"));
        runner.commands.clear();
        log.lines.clear();
        // Lets disable fail while the reload succeeds, to show that a failed disable stops neither
        // the deletion nor the reload nor the final message.
        runner.status = [](const Command& c) { return c.arguments[1] == "disable" ? 1 : 0; };

        agent().unregisterAgent();

        EXPECT_EQ(runner.commands, (std::vector<Command>{disable, reload}));
        EXPECT_EQ(log.lines, std::vector<std::string>{"start-on-plug-in agent removed"});
        EXPECT_FALSE(fs::exists(unitPath()));
    }
}

TEST_F(BackgroundAgentTest, WithThePackagesUnitUnregisterMasksItAndTheNextRegisterUnmasks) {
    environment.systemUnit = true;
    install(unitFor("/opt/quorvia/bin/quorvia"));
    runner.commands.clear();
    agent().unregisterAgent();
    // Deleting the user's file would let the package's unit of the same name take effect again, so
    // it is masked as well. The mask comes last because systemctl puts its link where the user's
    // file was.
    EXPECT_EQ(runner.commands, (std::vector<Command>{disable, reload, systemctl({"mask", unit})}));

    // What systemctl mask leaves: a link to nothing where the user's unit was.
    fs::create_symlink("/dev/null", unitPath());
    runner.commands.clear();
    runner.status = [](const Command&) { return 0; };
    agent().registerAgent();
    // Looks at the path itself without following a link. Writing through the link would have sent
    // the unit to /dev/null and left it masked.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(unitPath()))) << "the link is written over";
    // No unmask command is expected, because replacing the link with a real file already lifts the
    // mask.
    EXPECT_EQ(runner.commands, (std::vector<Command>{reload, enable}));
}

// The last part of the path has to be the unit's exact name, optionally with the underscore
// systemd adds when it escapes a cgroup name, below a user@ service with a numeric uid. One
// matching line is enough: in the legacy listing the pids line stops at the user manager and the
// systemd line decides.
TEST_F(BackgroundAgentTest, LaunchedByAgentOnlyInsideTheUserUnitNamedForTheProduct) {
    struct Row {
        const char* name;
        std::string groups;
        bool byAgent;
    } rows[] = {
        {"unified hierarchy, app.slice", inAgent, true},
        {"directly under the user manager", "0::/user.slice/user-1000.slice/user@1000.service/" + unit + "\n", true},
        {"legacy hierarchies", "12:pids:/user.slice/user-1000.slice/user@1000.service\n"
                               "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "\n",
         true},
        {"escaped cgroup name", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/_" + unit + "\n", true},
        {"no final line feed", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit, true},
        {"another unit", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/org.example.other.service\n",
         false},
        {"a unit whose name starts with ours",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "-helper.service\n", false},
        {"a terminal of the session", inTerminal, false},
        {"a system service of that name", "0::/system.slice/" + unit + "\n", false},
        {"no user manager's uid", "0::/user.slice/user@.service/app.slice/" + unit + "\n", false},
        {"nothing known", "", false},
        {"not a cgroup listing", unit + "\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        environment.controlGroups = row.groups;
        EXPECT_EQ(agent().launchedByAgent(), row.byAgent);
    }
}

}  // namespace
}  // namespace quorvia
