// The rule installer, built with its fixed paths in a scratch folder of the build tree and a
// stand-in udevadm there that records its arguments and exits with a status the test chooses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

const std::string scratch = QUORVIA_INSTALL_RULES_SCRATCH;
const std::string shipped = scratch + "/share/70-quorvia-touchscreen.rules";
const std::string target = scratch + "/rules.d/70-quorvia-touchscreen.rules";
const std::string rules = "SUBSYSTEM==\"hidraw\", TAG+=\"uaccess\"\n";

struct Outcome {
    int status = -1;  // -1: still running after the wait
    std::string err;
};

class InstallRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths are fixed in the program: tests in other processes take turns.
        fs::create_directories(scratch);
        // The lock file sits beside the scratch folder, not in it, so the clearing below leaves it
        // alone. O_CLOEXEC keeps the descriptor out of the helper, which would otherwise hold the
        // lock for as long as it ran.
        lock_ = ::open((scratch + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        for (const fs::path& entry : fs::directory_iterator(scratch)) fs::remove_all(entry);
        fs::create_directories(scratch + "/share");
        fs::create_directories(scratch + "/rules.d");
        // It runs with an empty environment, so builtins only.
        std::ofstream(scratch + "/udevadm") << "#!/bin/sh\n"
                                               "echo \"$*\" >> '" << scratch << "/udevadm.calls'\n"
                                               "status=0\n"
                                               "[ -f '" << scratch << "/udevadm.'\"$1\"'.status' ] && "
                                               "read status < '" << scratch << "/udevadm.'\"$1\"'.status'\n"
                                               "exit $status\n";
        fs::permissions(scratch + "/udevadm", fs::perms::owner_all);
    }
    void TearDown() override {
        // gtest runs TearDown even after a failed SetUp, hence the check. Closing drops the lock;
        // the tree stays until the next SetUp clears it.
        if (lock_ >= 0) ::close(lock_);
    }

    static Outcome install() {
        testing::Subprocess helper({QUORVIA_INSTALL_RULES_FIXTURE});
        Outcome outcome;
        const int status = helper.wait(10);
        if (status != -1 && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
        outcome.err = helper.err();
        return outcome;
    }
    static void udevadmExits(const std::string& command, int status) {
        std::ofstream(scratch + "/udevadm." + command + ".status") << status << '\n';
    }
    // One line per call, its arguments joined by spaces. A missing file gives an empty list, which
    // is how the tests see that udevadm was not run.
    static std::vector<std::string> udevadmCalls() {
        std::ifstream in(scratch + "/udevadm.calls");
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }
    static std::string installedText() {
        std::ifstream in(target);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    int lock_ = -1;
};

TEST_F(InstallRulesTest, FifoAtTheShippedPathIsRefusedAtOnce) {
    // Opening a FIFO for reading blocks while it has no writer. A hang shows as status -1 after
    // the ten seconds in install().
    ASSERT_EQ(::mkfifo(shipped.c_str(), 0600), 0);
    const Outcome outcome = install();
    ASSERT_NE(outcome.status, -1) << "the installer waits on the FIFO";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quorvia-install-rules: cannot read " + shipped + ": not a regular file\n");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(udevadmCalls().empty());
}

TEST_F(InstallRulesTest, EachRefusalSaysItsOwnReason) {
    struct Row {
        const char* name;
        std::function<void()> prepare;
        // The expected text without the program's prefix and the line end, which the loop adds.
        // The oversize row writes 1048576 + 1 bytes, one more than 1 MiB.
        std::string err;
    } rows[] = {
        {"no shipped file", [] {}, "cannot read " + shipped + ": No such file or directory"},
        {"empty shipped file", [] { std::ofstream(shipped).flush(); }, "cannot read " + shipped + ": the file is empty"},
        {"oversize shipped file",
         [] { std::ofstream(shipped) << std::string((1 << 20) + 1, '#'); },
         "cannot read " + shipped + ": larger than 1 MiB"},
        {"link at the shipped path",
         [] {
             // The link leads to a good rules file, so only the link itself can be the reason for
             // the refusal.
             std::ofstream(scratch + "/elsewhere") << rules;
             fs::create_symlink(scratch + "/elsewhere", shipped);
         },
         "cannot read " + shipped + ": Too many levels of symbolic links"},
        {"folder at the shipped path", [] { fs::create_directory(shipped); },
         "cannot read " + shipped + ": not a regular file"},
        {"no rules folder",
         [] {
             std::ofstream(shipped) << rules;
             fs::remove(scratch + "/rules.d");
         },
         "cannot write " + target + ": No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the row before: remove_all takes a file, a folder or a link alike, and removes a
        // link without following it.
        fs::remove_all(shipped);
        fs::remove_all(scratch + "/elsewhere");
        fs::create_directories(scratch + "/rules.d");
        row.prepare();
        const Outcome outcome = install();
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "quorvia-install-rules: " + row.err + "\n");
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(udevadmCalls().empty());
    }
}

TEST_F(InstallRulesTest, ReportsTheRuleInstalledWhenUdevDoesNotTakeItUp) {
    std::ofstream(shipped) << rules;
    struct Row {
        const char* name;
        int reload, trigger;
        int status;
        std::vector<std::string> calls;
        std::string err;
    } rows[] = {
        {"applied", 0, 0, 0,
         {"control --reload", "trigger --action=change --subsystem-match=hidraw",
          "trigger --action=change --subsystem-match=input"},
         ""},
        {"reload fails", 1, 0, 3, {"control --reload"},
         "installed " + target + ", but udevadm control --reload failed (exited with status 1); the rule applies when "
                                 "the touch screen is plugged in again"},
        {"trigger fails", 0, 2, 3, {"control --reload", "trigger --action=change --subsystem-match=hidraw"},
         "installed " + target + ", but udevadm trigger --subsystem-match=hidraw failed (exited with status 2); the "
                                 "rule applies when the touch screen is plugged in again"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(target);
        fs::remove(scratch + "/udevadm.calls");
        udevadmExits("control", row.reload);
        udevadmExits("trigger", row.trigger);
        const Outcome outcome = install();
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.err, row.err.empty() ? "" : "quorvia-install-rules: " + row.err + "\n");
        EXPECT_EQ(installedText(), rules);
        // The mode must be exactly 0644; the mask leaves only the nine permission bits to compare.
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(udevadmCalls(), row.calls);
    }
}

}  // namespace
}  // namespace quorvia
