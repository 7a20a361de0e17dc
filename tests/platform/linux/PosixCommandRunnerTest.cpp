/*
 * Checks PosixCommandRunner with real child processes instead of a mock. The fixture puts a
 * generated shell script in front of PATH, so the bare name `systemctl` resolves to it. Tests and
 * scripts talk through files in one temporary folder: `status` tells the script how to end, while
 * `calls` and `fds` bring back what the child saw.
 */
#include "platform/linux/PosixCommandRunner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

// A fake systemctl first on PATH. Each run appends one line to `calls`: every argument in
// brackets. It exits with the status written in `status`, or kills itself when that says "kill".
class PosixCommandRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a buffer it may write to.
        std::string pattern = ::testing::TempDir() + "quorvia-runner-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir + "/bin");
        writeScript(dir + "/bin/systemctl",
                    "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } >> '" + dir + "/calls'\n"
                    "echo 'to standard output'; echo 'to standard error' >&2\n"
                    "status=$(cat '" + dir + "/status')\n"
                    "[ \"$status\" = kill ] && kill -9 $$\n"
                    "exit \"$status\"\n");
        setStatus("0");
        const char* path = std::getenv("PATH");
        // Copied, because the setenv below may invalidate the pointer getenv gave.
        oldPath = path != nullptr ? path : "/usr/bin:/bin";
        ::setenv("PATH", (dir + "/bin:" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }

    static void writeScript(const std::string& file, const std::string& body) {
        // The stream is a temporary, so the script is flushed and closed before anything runs it.
        std::ofstream(file) << "#!/bin/sh\n" << body;
        fs::permissions(file, fs::perms::owner_all);
    }
    void setStatus(const std::string& status) const { std::ofstream(dir + "/status") << status; }
    std::string calls() const { return testing::readFile(dir + "/calls"); }

    std::string dir;
    std::string oldPath;
    PosixCommandRunner runner;
};

TEST_F(PosixCommandRunnerTest, BareNameRunsTheProgramOnPathWithExactlyTheArgumentsGiven) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string line;
    } rows[] = {
        {"none", {}, "\n"},
        {"the agent's", {"--user", "enable", "org.quorvia.driver.service"},
         "[--user][enable][org.quorvia.driver.service]\n"},
        // No shell sees them: nothing is split, expanded or run.
        {"shell syntax", {"a b", "$HOME", "*", "; touch " + dir + "/hacked", "`id`", "'\"", ""},
         "[a b][$HOME][*][; touch " + dir + "/hacked][`id`]['\"][]\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The script appends, so without this a row would also see the lines of the rows before
        // it.
        fs::remove(dir + "/calls");
        EXPECT_EQ(runner.run("systemctl", row.arguments), 0);
        EXPECT_EQ(calls(), row.line);
    }
    EXPECT_FALSE(fs::exists(dir + "/hacked"));
}

TEST_F(PosixCommandRunnerTest, GivesTheExitStatusOr128PlusSignalOrMinus1WhenNothingStarts) {
    struct Row {
        // In the last row the script sends itself SIGKILL, signal 9, so the runner must give 137.
        const char* status;
        int expected;
    } rows[] = {{"0", 0}, {"1", 1}, {"5", 5}, {"255", 255}, {"kill", 128 + 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        setStatus(row.status);
        EXPECT_EQ(runner.run("systemctl", {"--user", "daemon-reload"}), row.expected);
    }

    // Created without execute permission. The three failures differ: a name not found on PATH, a
    // path that does not exist, and a file that exists but may not be executed.
    std::ofstream(dir + "/bin/not-executable") << "#!/bin/sh\nexit 0\n";
    EXPECT_EQ(runner.run("quorvia-no-such-program", {}), -1);
    EXPECT_EQ(runner.run(dir + "/bin/missing", {}), -1);
    EXPECT_EQ(runner.run(dir + "/bin/not-executable", {}), -1);
}

TEST_F(PosixCommandRunnerTest, ChildHasTheNullDeviceAndNoneOfOurDescriptors) {
    // A descriptor without close-on-exec, as a lock file may be.
    constexpr int ours = 57;
    const int fd = ::open((dir + "/status").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // dup2 leaves close-on-exec off on the copy, so descriptor 57 would reach the child unless the
    // runner closes it.
    ASSERT_EQ(::dup2(fd, ours), ours);
    ::close(fd);
    // $$ stays the script's own process ID inside the command substitution, so the links read are
    // the script's, not those of the subshell writing to a pipe. They are collected before `fds`
    // is opened. For a closed descriptor readlink prints nothing, so an inherited 57 would show up
    // as a fourth line.
    writeScript(dir + "/bin/inspect",
                "fds=\"$(for n in 0 1 2 " + std::to_string(ours) + "; do readlink /proc/$$/fd/$n; done)\"\n"
                "echo \"$fds\" > '" + dir + "/fds'\n");

    EXPECT_EQ(runner.run("inspect", {}), 0);
    ::close(ours);
    EXPECT_EQ(testing::readFile(dir + "/fds"), "/dev/null\n/dev/null\n/dev/null\n");
}

}  // namespace
}  // namespace quorvia
