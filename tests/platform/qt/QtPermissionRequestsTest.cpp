// "Install Access Rule" through a fake pkexec first on PATH: exactly the build's helper as its
// one argument, and the user's refusal keeps the step open.
#include "platform/qt/QtPermissionRequests.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/PosixCommandRunner.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty temporary folder placed first on PATH, so a fake pkexec written there
// is found before an installed one. TearDown puts the old PATH back, which also undoes a change
// made inside a test.
class QtPermissionRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quorvia-pkexec-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // Copied into a string because the pointer from getenv may not survive the setenv that
        // follows.
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }

    // pkexec that records its arguments, one per line, and exits with `status`.
    void fakePkexec(int status) {
        const fs::path program = dir / "pkexec";
        // The script appends, so calls add up over several runs even when it is rewritten with
        // another status in between.
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                               << (dir / "calls").string() << "'\nexit " << status << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    // If the fake never ran there is no file to read, and the result is empty.
    std::string calls() const {
        std::ifstream in(dir / "calls");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
    std::string oldPath;
    PosixCommandRunner runner;
    // Declared after runner, which must already be constructed when it is passed in here.
    QtPermissionRequests requests{runner};
};

TEST_F(QtPermissionRequestsTest, RunsTheBuildsHelperThroughPkexecWithNoOtherArgument) {
    fakePkexec(0);
    const AccessRuleOutcome outcome = requests.installAccessRule();
    EXPECT_TRUE(outcome.installed);
    EXPECT_EQ(outcome.advice, "");
    // The whole record is compared, so an extra argument or a second run would add a line and
    // fail.
    EXPECT_EQ(calls(), QtPermissionRequests::helperPath() + "\n");
    EXPECT_TRUE(fs::path(QtPermissionRequests::helperPath()).is_absolute());
    EXPECT_TRUE(QtPermissionRequests::helperPath().ends_with("/quorvia-install-rules"));
}

TEST_F(QtPermissionRequestsTest, ARefusedOrFailedPromptLeavesTheRuleUninstalled) {
    // pkexec itself uses 126 for a dismissed prompt and 127 for a failed authorization; 1 is an
    // ordinary failure. Each must end with the same command to run by hand.
    for (const int status : {126, 127, 1}) {
        fakePkexec(status);
        const AccessRuleOutcome outcome = requests.installAccessRule();
        EXPECT_FALSE(outcome.installed) << status;
        EXPECT_EQ(outcome.command, "sudo " + QtPermissionRequests::helperPath()) << status;
    }
    // Each run records the helper's path and a newline. With a path of 40 characters that is 41
    // bytes a run and 123 in all; a silent retry would make it more.
    EXPECT_EQ(calls().size(), 3 * (QtPermissionRequests::helperPath().size() + 1)) << "one run per press";
}

TEST_F(QtPermissionRequestsTest, ARuleThatUdevDidNotApplyYetIsInstalled) {
    fakePkexec(3);  // the helper: installed, but udev did not reload or trigger
    // A nonzero status still counts as installed here, so success cannot be reduced to a check for
    // zero.
    EXPECT_TRUE(requests.installAccessRule().installed);
}

TEST_F(QtPermissionRequestsTest, WithoutPkexecNothingIsInstalled) {
    ::setenv("PATH", dir.string().c_str(), 1);  // an empty folder: no pkexec anywhere
    const AccessRuleOutcome outcome = requests.installAccessRule();
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.advice,
              "The password prompt needs pkexec, which is not installed. Run this in a terminal instead:");
    EXPECT_EQ(outcome.command, "sudo " + QtPermissionRequests::helperPath());
}

}  // namespace
}  // namespace quorvia
