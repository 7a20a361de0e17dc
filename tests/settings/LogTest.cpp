/*
 * Exercises the log from end to end: what it writes is caught from standard error through a
 * temporary file, then compared with the log file, the clock or the messages an observer saw. A
 * global environment first points the state folder at a fresh temporary directory. The fixture
 * removes the log's own folder before a test and puts back the file switch and the observer after
 * it, because both are process-wide and would carry over into the next test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "settings/Brand.h"
#include "settings/Log.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

// The log path is fixed on first use, so the state folder is pointed at a private place before
// any test of this executable runs.
class LogStateFolder : public ::testing::Environment {
public:
    void SetUp() override {
        // mkdtemp() replaces the X characters in place, so the pattern must be a mutable string,
        // and `folder` is taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "quorvia-log-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    static inline std::string folder;
};

// Initialising this variable registers the environment before the tests run; GoogleTest takes
// ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const stateFolder = ::testing::AddGlobalTestEnvironment(new LogStateFolder);

// Everything written to standard error while `action` runs.
template <class Action>
std::string capturedStderr(Action action) {
    const std::string path = LogStateFolder::folder + "/stderr";
    // Text buffered earlier must reach the real standard error before the descriptor is switched,
    // or it would land in the capture.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    action();
    // Flushed while the descriptor still points at the file, so that buffered output of the action
    // is captured before the original is restored.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return testing::readFile(path);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = logToFile.load();
        std::error_code ignored;
        // With the folder gone, a test that logs to the file also shows that the log creates it
        // again.
        fs::remove_all(fs::path(logPath()).parent_path(), ignored);
    }
    void TearDown() override {
        logToFile = previous;
        setLogObserver({});
    }
    std::string logFile() const { return testing::readFile(logPath()); }
    bool previous = true;
};

TEST_F(LogTest, PathIsTheProductFileInTheStateFolder) {
    EXPECT_EQ(logPath(), LogStateFolder::folder + "/" + Brand::name() + "/" + Brand::name() + ".log");
}

TEST_F(LogTest, LineIsUtcTimeSpaceMessageNewline) {
    const long long before = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    logToFile = false;
    const std::string line = capturedStderr([] { log("device connected: 04e7:0020"); });
    const long long after = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();

    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"((\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z) (.*)\n)"))) << line;
    // The call may cross into the next second: with `before` 10 and `after` 11, either stamp is
    // right.
    EXPECT_TRUE(m[1] == iso8601(before) || m[1] == iso8601(after)) << m[1];
    EXPECT_EQ(m[2], "device connected: 04e7:0020");
}

TEST_F(LogTest, TimeStampsAreIso8601InUtc) {
    EXPECT_EQ(iso8601(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(iso8601(951782400), "2000-02-29T00:00:00Z");
    // 1700000000 is 19675 whole days plus 80000 seconds, which is 22 h 13 min 20 s.
    EXPECT_EQ(iso8601(1700000000), "2023-11-14T22:13:20Z");
}

TEST_F(LogTest, FileIsCreatedThenAppendedWithTheSameBytesAsStandardError) {
    logToFile = true;
    ASSERT_FALSE(fs::exists(logPath()));
    const std::string first = capturedStderr([] { log("first"); });
    EXPECT_EQ(logFile(), first);
    const std::string second = capturedStderr([] { log("second"); });
    EXPECT_EQ(logFile(), first + second);
    EXPECT_TRUE(second.ends_with(" second\n"));
}

TEST_F(LogTest, WithoutTheFileOnlyStandardErrorGetsTheLine) {
    logToFile = true;
    // Gives the file some content first, since a missing file would read as empty text.
    capturedStderr([] { log("kept"); });
    const std::string before = logFile();
    logToFile = false;
    const std::string line = capturedStderr([] { log("not in the file"); });
    EXPECT_TRUE(line.ends_with(" not in the file\n")) << line;
    EXPECT_EQ(logFile(), before);
}

TEST_F(LogTest, MessageWithLineFeedIsWrittenUnchangedWithOneMoreLineFeed) {
    logToFile = true;
    const std::string line = capturedStderr([] { log("two\nlines"); });
    EXPECT_TRUE(line.ends_with(" two\nlines\n")) << line;
    EXPECT_EQ(logFile(), line);
}

TEST_F(LogTest, ObserverSeesMessagesUntilRemoved) {
    logToFile = false;
    std::vector<std::string> seen;
    setLogObserver([&](std::string_view m) { seen.emplace_back(m); });
    capturedStderr([] {
        log("one");
        setLogObserver({});
        log("two");
    });
    EXPECT_EQ(seen, std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace quorvia
