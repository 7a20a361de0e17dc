// The start-on-plug-in agent's unit as this build ships it: found where the program looks, and
// read by systemd itself as naming the program, wherever the program lives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/BackgroundAgent.h"
#include "events/LogCapture.h"
#include "platform/linux/LinuxAgentEnvironment.h"
#include "platform/linux/Subprocess.h"
#include "platform/sim/SimCommandRunner.h"
#include "platform/sim/SimServiceManager.h"
#include "support/Needs.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

// Checks how linuxAgentEnvironment finds the unit template and the user's unit folder, then what
// systemd makes of the unit a BackgroundAgent writes from that template. Each test gets a fresh
// temporary folder and lays out its programs, settings and units below it. The first test steers
// the lookup with environment variables held by ScopedVariable. The second fills in the agent's
// environment by hand, lets the agent write the unit, and passes the file to systemd-analyze.
class AgentUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer and the
        // string holds the real path afterwards.
        std::string pattern = ::testing::TempDir() + "quorvia-unit-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    test::LogCapture log;
};

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // The old value is copied before the change, because the pointer from getenv may not outlive
    // setenv. A value of nullopt removes the variable for the scope.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again, not left empty.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    // A copy would put the old value back a second time, at the end of some other scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(AgentUnitTest, ProgramFindsTheTemplateWhereInstalledOrBuiltAndTheUsersUnitFolder) {
    // Installed: <prefix>/bin/quorvia with <prefix>/share/quorvia/...
    fs::create_directories(dir / "prefix/bin");
    fs::create_directories(dir / "prefix/share/quorvia");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup reads it.
    std::ofstream(dir / "prefix" / agentTemplatePath) << "installed template";

    // HOME stays set for the whole test, while each block below sets its own XDG_CONFIG_HOME.
    const ScopedVariable home("HOME", (dir / "home").string());
    {
        const ScopedVariable config("XDG_CONFIG_HOME", (dir / "config").string());
        const BackgroundAgent::Environment installed = linuxAgentEnvironment(dir / "prefix/bin/quorvia");
        EXPECT_EQ(installed.jobTemplate, "installed template");
        EXPECT_EQ(installed.unitFolder, dir / "config/systemd/user");
        EXPECT_EQ(installed.executable, dir / "prefix/bin/quorvia");
        EXPECT_EQ(installed.controlGroups, testing::readFile("/proc/self/cgroup"));
        EXPECT_FALSE(installed.buildTree);
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
        const ScopedVariable config("XDG_CONFIG_HOME", "config");
        const BackgroundAgent::Environment built = linuxAgentEnvironment(QUORVIA_EXE);
        ASSERT_TRUE(built.jobTemplate.has_value());
        // The newlines on both sides match a whole line, so the shipped template must leave the
        // command empty.
        EXPECT_NE(built.jobTemplate->find("\nExecStart=\n"), std::string::npos);
        EXPECT_EQ(built.unitFolder, dir / "home/.config/systemd/user");
        EXPECT_TRUE(built.buildTree) << "a build-tree program must not register itself";
    }
    // No template lies near this path, and that must give nullopt, not an empty text.
    EXPECT_EQ(linuxAgentEnvironment(dir / "elsewhere/quorvia").jobTemplate, std::nullopt);
}

bool haveSystemdAnalyze() { return ::access("/usr/bin/systemd-analyze", X_OK) == 0; }

TEST_F(AgentUnitTest, SystemdReadsTheWrittenUnitAsStartingTheProgramWhereverItLives) {
    QUORVIA_NEEDS(haveSystemdAnalyze(), "systemd-analyze");
    const std::optional<std::string> shipped = linuxAgentEnvironment(QUORVIA_EXE).jobTemplate;
    ASSERT_TRUE(shipped.has_value());
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);

    // "%h" would be the home folder, were it not written "%%h".
    const char* folders[] = {"plain", "My Apps", "50%h", "$HOME", "a $b 5%", "zo\xC3\xAB", "semi;colon"};
    // Apart from the plain one, the names hold characters that a unit file may read specially or
    // that need care: spaces, "%", "$", a semicolon and UTF-8 bytes.
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        // systemd-analyze checks that the command it reads is an executable file.
        const fs::path program = dir / "programs" / folder / "quorvia";
        fs::create_directories(program.parent_path());
        // A link gives an executable at the wanted path without a copy, and removing it later
        // leaves /bin/true alone.
        fs::create_symlink("/bin/true", program);
        // The template comes from the build tree, but the flag is false here so that the agent
        // registers. A unit folder for each name keeps the rounds apart.
        BackgroundAgent::Environment environment{dir / "units" / folder, program, shipped, "", false, {}};
        SimCommandRunner runner;
        SimServiceManager manager;
        BackgroundAgent agent(runner, manager, environment);
        agent.registerAgent();
        ASSERT_TRUE(fs::exists(agent.unitPath()));

        testing::Subprocess verify({"/usr/bin/env", "HOME=" + (dir / "home").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "home/.config").string(),
                                    "XDG_RUNTIME_DIR=" + (dir / "runtime").string(), "/usr/bin/systemd-analyze",
                                    "--user", "verify", agent.unitPath().string()});
        const int status = verify.wait(60);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << verify.err();
        // Warnings can come with exit status 0, so both streams must be empty too.
        EXPECT_EQ(verify.err(), "");
        EXPECT_EQ(verify.out(), "");

        // The condition names the program exactly: met while it is there, failed once it is gone.
        const std::string unitText = testing::readFile(agent.unitPath().string());
        const std::size_t at = unitText.find("\nConditionFileIsExecutable=");
        ASSERT_NE(at, std::string::npos) << unitText;
        // Cuts out the line without its newlines: with the match at 10 and the next newline at 50,
        // it takes 39 characters, 11 to 49.
        const std::string condition = unitText.substr(at + 1, unitText.find('\n', at + 1) - at - 1);
        // The order matters: the second round deletes the program that the first one needs.
        for (const bool present : {true, false}) {
            if (!present) fs::remove(program);
            testing::Subprocess check({"/usr/bin/systemd-analyze", "condition", condition});
            const int checked = check.wait(60);
            EXPECT_TRUE(WIFEXITED(checked) && WEXITSTATUS(checked) == (present ? 0 : 1))
                << condition << (present ? " present" : " removed") << "\n" << check.err();
        }
    }
}

}  // namespace
}  // namespace quorvia
