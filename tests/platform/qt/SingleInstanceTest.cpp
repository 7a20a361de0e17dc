// The single-instance check through real copies of a small program that starts as the application
// does (fixtures/SingleInstanceMain.cpp), each test with its own settings and runtime folders.
#include "platform/qt/SingleInstance.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"
#include "settings/Brand.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using testing::Subprocess;

constexpr uid_t nobody = 65534;

int count(const std::string& text, const std::string& line) {
    int n = 0;
    for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) {
        if (at == 0 || text[at - 1] == '\n') ++n;
    }
    return n;
}

std::string quitLine() { return Brand::name() + " is already running; this copy quits"; }

bool exitedWithZero(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A settings folder and a 0700 runtime folder of one test, and copies of the program started in
// them.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvia-single-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        config = root / "config";
        runtime = root / "runtime";
        fs::create_directories(config);
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        copies.clear();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path socket() const { return runtime / (Brand::id() + ".reopen"); }

    Subprocess& start(std::vector<std::string> arguments = {}, const fs::path& configHome = {}) {
        std::vector<std::string> argv{"/usr/bin/env",
                                      "XDG_CONFIG_HOME=" + (configHome.empty() ? config : configHome).string(),
                                      "XDG_RUNTIME_DIR=" + runtime.string(), QUORVIA_SINGLE_INSTANCE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        copies.push_back(std::make_unique<Subprocess>(argv));
        return *copies.back();
    }
    Subprocess& startFirst(std::vector<std::string> arguments = {}) {
        Subprocess& first = start(std::move(arguments));
        EXPECT_TRUE(first.waitForOut("first\n"));
        return first;
    }

    // Connects as a plain client, sends `bytes`, optionally ends its side, and waits until the
    // running copy hangs up.
    bool sendRaw(const std::string& bytes, bool endAfterwards) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
        bool hungUp = false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // The copy may hang up in the middle of a long write; what matters is that it does.
            (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (endAfterwards) ::shutdown(fd, SHUT_WR);
            pollfd readable{fd, POLLIN, 0};
            char ignored[64];
            while (!hungUp && ::poll(&readable, 1, 10000) > 0) {
                const ssize_t n = ::recv(fd, ignored, sizeof ignored, 0);
                hungUp = n == 0 || (n < 0 && errno == ECONNRESET);
                if (n < 0 && !hungUp) break;
            }
        }
        ::close(fd);
        return hungUp;
    }

    fs::path root;
    fs::path config;
    fs::path runtime;
    std::vector<std::unique_ptr<Subprocess>> copies;
};

TEST_F(SingleInstanceTest, TwentyCopiesStartedAtOnceLeaveOneRunningThatEveryOtherAsksForward) {
    constexpr int copyCount = 20;
    for (int i = 0; i < copyCount; ++i) start();

    Subprocess* first = nullptr;
    int quitters = 0;
    for (const auto& copy : copies) {
        // The first copy may have printed reopen lines already.
        const auto isFirst = [&] { return copy->out().starts_with("first\n"); };
        ASSERT_TRUE(copy->readUntil([&] { return isFirst() || copy->err().find(quitLine()) != std::string::npos; }, 30))
            << copy->out() << copy->err();
        if (isFirst()) {
            EXPECT_EQ(first, nullptr) << "two copies took the lock";
            first = copy.get();
            continue;
        }
        EXPECT_TRUE(exitedWithZero(copy->wait(30))) << copy->err();
        EXPECT_EQ(copy->out(), "");
        EXPECT_EQ(copy->err().find("answer"), std::string::npos) << copy->err();
        ++quitters;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(quitters, copyCount - 1);
    // Every copy that quit waited until its request was handled, so each "reopen" is printed.
    first->readUntil([&] { return count(first->out(), "reopen") >= copyCount - 1; }, 10);
    EXPECT_EQ(count(first->out(), "reopen"), copyCount - 1);
    EXPECT_EQ((fs::status(socket()).permissions() & (fs::perms::group_all | fs::perms::others_all)), fs::perms::none);
    // Still running: only the signal ends it.
    const int status = first->stop(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The next copy holds the lock a while before it listens, as a slow start would: a copy started
// then finds only the killed copy's socket, which refuses, and must keep trying.
TEST_F(SingleInstanceTest, SocketOfAKilledCopyIsReplacedByTheNextFirstCopy) {
    Subprocess& killed = startFirst();
    killed.stop(SIGKILL);
    ASSERT_TRUE(fs::exists(fs::symlink_status(socket())));  // left behind, nobody listening

    Subprocess& next = start({"--listen-after", "300"});
    ASSERT_TRUE(next.waitForOut("locked\n"));
    Subprocess& second = start();
    EXPECT_TRUE(exitedWithZero(second.wait(30))) << second.err();
    EXPECT_EQ(second.err().find("answer"), std::string::npos) << second.err();
    next.readUntil([&] { return count(next.out(), "reopen") >= 1; }, 10);
    EXPECT_EQ(next.out(), "locked\nfirst\nreopen\n");
}

// A client holding many connections once made accept fail for want of descriptors, and the
// running copy then closed its socket for good. Here the copy has three descriptors to spare.
TEST_F(SingleInstanceTest, ConnectionFloodUnderALowOpenFileLimitNeverSilencesTheRunningCopy) {
    Subprocess& first = startFirst({"--spare-files", "3"});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
    std::vector<int> flood;
    for (int i = 0; i < 200; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        // Held open and silent; some may find the queue full, which is no matter.
        (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        flood.push_back(fd);
    }
    const std::string trouble = "cannot accept reopen requests (too many open files)";
    EXPECT_TRUE(first.readUntil([&] { return first.err().find(trouble) != std::string::npos; }, 10))
        << "the flood did not reach the limit: " << first.err();

    // While the flood still holds its connections, and after it has gone.
    Subprocess& during = start();
    EXPECT_TRUE(exitedWithZero(during.wait(30))) << during.err();
    EXPECT_EQ(during.err().find("answer"), std::string::npos) << during.err();
    for (const int fd : flood) ::close(fd);
    Subprocess& after = start();
    EXPECT_TRUE(exitedWithZero(after.wait(30))) << after.err();
    EXPECT_EQ(after.err().find("answer"), std::string::npos) << after.err();

    first.readUntil([&] { return count(first.out(), "reopen") >= 2; }, 10);
    EXPECT_EQ(first.out(), "first\nreopen\nreopen\n");
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(socket())));
    EXPECT_EQ(first.err().find(trouble), first.err().rfind(trouble)) << "logged once: " << first.err();
}

TEST_F(SingleInstanceTest, CopyStartedByTheAgentQuitsWithoutAskingForward) {
    Subprocess& first = startFirst();
    Subprocess& byAgent = start({"--by-agent"});
    EXPECT_TRUE(exitedWithZero(byAgent.wait(30)));
    EXPECT_NE(byAgent.err().find(quitLine()), std::string::npos) << byAgent.err();

    // Had the agent's copy asked, it would have waited for the answer before quitting: the one
    // reopen below is the copy started by hand.
    Subprocess& byHand = start();
    EXPECT_TRUE(exitedWithZero(byHand.wait(30)));
    first.readUntil([&] { return count(first.out(), "reopen") >= 1; }, 10);
    EXPECT_EQ(first.out(), "first\nreopen\n");
}

TEST_F(SingleInstanceTest, LockFileThatCannotBeOpenedCountsAsAnotherCopyRunning) {
    // The settings folder is a file, so neither it nor the lock file in it can be made.
    const fs::path brokenHome = root / "broken";
    fs::create_directories(brokenHome);
    std::ofstream(brokenHome / Brand::name()) << "not a folder";
    // A copy with a sound settings folder runs and listens on the shared runtime folder.
    Subprocess& running = startFirst();

    Subprocess& broken = start({}, brokenHome);
    EXPECT_TRUE(exitedWithZero(broken.wait(30)));
    EXPECT_EQ(broken.out(), "");
    EXPECT_NE(broken.err().find("cannot open " + (brokenHome / Brand::name() / "running.lock").string() +
                                " (not a directory); taking another copy to be running"),
              std::string::npos)
        << broken.err();
    EXPECT_NE(broken.err().find(quitLine()), std::string::npos);
    running.readUntil([&] { return count(running.out(), "reopen") >= 1; }, 10);
    EXPECT_EQ(running.out(), "first\nreopen\n");
}

TEST_F(SingleInstanceTest, RunningCopyActsOnOneReopenLineAndDropsAnythingElse) {
    struct Row {
        const char* name;
        std::string bytes;
        bool endAfterwards;
        bool reopens;
    };
    const Row rows[] = {
        {"other word", "hello\n", false, false},
        {"reopen with more on its line", "reopen now\n", false, false},
        {"upper case", "REOPEN\n", false, false},
        {"line cut short by the sender", "reopen", true, false},
        {"nothing at all", "", true, false},
        {"endless line", std::string(64 * 1024, 'x'), false, false},
        {"reopen", "reopen\n", false, true},
        {"reopen then its side closed", "reopen\n", true, true},
    };
    Subprocess& first = startFirst();
    int reopens = 0;
    for (const Row& row : rows) {
        EXPECT_TRUE(sendRaw(row.bytes, row.endAfterwards)) << row.name;
        if (row.reopens) ++reopens;
    }
    // A real copy last: once it has quit, every row before it has been handled.
    EXPECT_TRUE(exitedWithZero(start().wait(30)));
    first.readUntil([&] { return count(first.out(), "reopen") >= reopens + 1; }, 10);
    EXPECT_EQ(count(first.out(), "reopen"), reopens + 1);
}

// Root may connect to any socket, so here the running copy is nobody's and root asks it.
TEST_F(SingleInstanceTest, ReopenRequestFromAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a copy as another user";
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    ASSERT_EQ(::chown(config.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(runtime.c_str(), nobody, nobody), 0);
    const std::vector<std::string> asNobody{"--as-uid", std::to_string(nobody)};
    Subprocess& first = startFirst(asNobody);

    EXPECT_TRUE(sendRaw("reopen\n", false));
    Subprocess& sameUser = start(asNobody);
    EXPECT_TRUE(exitedWithZero(sameUser.wait(30))) << sameUser.err();
    first.readUntil([&] { return count(first.out(), "reopen") >= 1; }, 10);
    EXPECT_EQ(first.out(), "first\nreopen\n");
    EXPECT_NE(first.err().find("reopen request from user 0 refused"), std::string::npos) << first.err();
}

// Another user's program listening at our path (a runtime folder others may write) must not get
// our request. Here the test holds the lock, nobody's plain listener takes the socket's place and
// reports what it received, and root starts a copy.
TEST_F(SingleInstanceTest, SecondCopySendsNothingToASocketOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    ASSERT_EQ(::chown(runtime.c_str(), nobody, nobody), 0);
    fs::create_directories(config / Brand::name());
    const int lock = ::open((config / Brand::name() / "running.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    int report[2];
    int ready[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t planter = ::fork();
    ASSERT_GE(planter, 0);
    if (planter == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
            ::_exit(11);
        }
        (void)::write(ready[1], "l", 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        char bytes[64];
        ssize_t n = 0;
        while (peer >= 0 && (n = ::read(peer, bytes, sizeof bytes)) > 0) (void)::write(report[1], bytes, static_cast<std::size_t>(n));
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(ready[1]);
    char listening = 0;
    ASSERT_EQ(::read(ready[0], &listening, 1), 1);

    Subprocess& second = start();
    EXPECT_TRUE(exitedWithZero(second.wait(30))) << second.err();
    EXPECT_NE(second.err().find("the reopen socket at " + socket().string() + " belongs to user " +
                                std::to_string(nobody) + "; not asking it"),
              std::string::npos)
        << second.err();
    EXPECT_NE(second.err().find(quitLine()), std::string::npos) << second.err();

    std::string received;
    char bytes[64];
    ssize_t n = 0;
    while ((n = ::read(report[0], bytes, sizeof bytes)) > 0) received.append(bytes, static_cast<std::size_t>(n));
    EXPECT_EQ(received, "") << "the planted socket heard from us";
    int status = 0;
    ASSERT_EQ(::waitpid(planter, &status, 0), planter);
    EXPECT_TRUE(exitedWithZero(status)) << status;
    ::close(report[0]);
    ::close(ready[0]);
    ::close(lock);
}

TEST_F(SingleInstanceTest, LockStaysOutOfProgramsTheFirstCopyStarts) {
    Subprocess& first = start({"--list-descriptors"});
    ASSERT_TRUE(first.waitForOut("first\n"));
    ASSERT_TRUE(first.waitForOut("listed\n"));
    EXPECT_NE(first.out().find(" 2 -> "), std::string::npos) << first.out();  // ls's standard error
    EXPECT_EQ(first.out().find("running.lock"), std::string::npos) << first.out();
}

TEST_F(SingleInstanceTest, CopyWithoutTheLockCannotTakeOverTheSocket) {
    Subprocess& first = startFirst();
    Subprocess& wrong = start({"--listen-unlocked"});
    EXPECT_TRUE(exitedWithZero(wrong.wait(30)));
    EXPECT_EQ(wrong.out(), "");
    EXPECT_NE(wrong.err().find("not listening for reopen requests: this copy does not hold the lock"),
              std::string::npos)
        << wrong.err();

    EXPECT_TRUE(exitedWithZero(start().wait(30)));
    first.readUntil([&] { return count(first.out(), "reopen") >= 1; }, 10);
    EXPECT_EQ(first.out(), "first\nreopen\n");
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheSocketLiesInAPrivateFolderOfOurs) {
    const std::string name = Brand::id() + ".reopen";
    const fs::path own = root / (Brand::id() + "-" + std::to_string(::geteuid()));
    struct Row {
        const char* name;
        const char* runtimeDir;
        std::function<void()> prepare;
        std::optional<fs::path> expected;
    };
    const auto folder = [&](fs::perms perms) {
        return [&own, perms] {
            fs::create_directory(own);
            fs::permissions(own, perms, fs::perm_options::replace);
        };
    };
    const Row rows[] = {
        {"runtime folder", "/run/user/1000", {}, fs::path("/run/user/1000") / name},
        {"no runtime folder: ours made", nullptr, {}, own / name},
        {"relative runtime folder is ignored", "run", {}, own / name},
        {"ours already there", nullptr, folder(fs::perms::owner_all), own / name},
        {"open to the group", nullptr, folder(fs::perms::owner_all | fs::perms::group_exec), std::nullopt},
        {"open to others", nullptr, folder(fs::perms::owner_all | fs::perms::others_all), std::nullopt},
        {"a file", nullptr, [&own] { std::ofstream(own) << "x"; }, std::nullopt},
        {"a link to a private folder",
         nullptr,
         [&] {
             fs::create_directory(root / "elsewhere");
             fs::permissions(root / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
             fs::create_directory_symlink(root / "elsewhere", own);
         },
         std::nullopt},
    };
    for (const Row& row : rows) {
        std::error_code ignored;
        fs::remove_all(own, ignored);
        if (row.prepare) row.prepare();
        EXPECT_EQ(SingleInstance::socketPath(row.runtimeDir, root), row.expected) << row.name;
        if (row.expected && row.runtimeDir == nullptr) {
            EXPECT_EQ(fs::symlink_status(own).permissions(), fs::perms::owner_all) << row.name;
        }
    }
    if (::geteuid() == 0) {
        fs::remove_all(own);
        folder(fs::perms::owner_all)();
        ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
        EXPECT_EQ(SingleInstance::socketPath(nullptr, root), std::nullopt) << "another user's folder";
    }
}

}  // namespace
}  // namespace quorvia
