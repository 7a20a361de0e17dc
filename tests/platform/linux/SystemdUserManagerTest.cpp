// The service manager's state as the start-on-plug-in agent reads it: over D-Bus from a stand-in
// for the user's systemd manager, on its own socket or on a private session bus, and "none" at
// once where there is neither. No program is started to ask.
#include "platform/linux/SystemdUserManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"
#include "support/Needs.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using testing::Subprocess;

constexpr const char* python = "/usr/bin/python3";
constexpr const char* busDaemon = "/usr/bin/dbus-daemon";
const std::string unit = "org.quorvia.driver.service";

// Sets the variables the manager is found through for one test, and puts the old ones back.
class SystemdUserManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(::access(python, X_OK) == 0 && ::access(busDaemon, X_OK) == 0,
                      "python3-gi and dbus-daemon (dbus)");
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        char pattern[] = "/tmp/quorvia-systemd-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        runtime = pattern;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    void TearDown() override {
        standIn.reset();
        bus.reset();
        for (const auto& [name, value] : saved) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        std::error_code ignored;
        if (!runtime.empty()) fs::remove_all(runtime, ignored);
    }

    void startStandIn(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=" + busAddress, python,
                                             QUORVIA_SYSTEMD_MANAGER_STANDIN});
        standIn = std::make_unique<Subprocess>(arguments);
        ASSERT_TRUE(standIn->waitForOut("ready\n", 20)) << standIn->err();
    }
    void startBus() {
        bus = std::make_unique<Subprocess>(std::vector<std::string>{busDaemon, "--session", "--nofork", "--print-address"});
        ASSERT_TRUE(bus->waitForOut("\n", 10)) << bus->err();
        busAddress = bus->out().substr(0, bus->out().find('\n'));
    }
    // The stand-in's "asked" lines so far.
    std::string asked() {
        standIn->readUntil([] { return false; }, 0.2);
        std::string lines;
        for (std::size_t at = standIn->out().find("asked "); at != std::string::npos;
             at = standIn->out().find("asked ", at + 1)) {
            lines += standIn->out().substr(at, standIn->out().find('\n', at) - at + 1);
        }
        return lines;
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    fs::path runtime;
    std::unique_ptr<Subprocess> bus;
    std::string busAddress = "disabled:";
    std::unique_ptr<Subprocess> standIn;
};

TEST_F(SystemdUserManagerTest, AsksTheManagerOnItsOwnSocketOverOneConnection) {
    fs::create_directory(runtime / "systemd");
    ASSERT_NO_FATAL_FAILURE(startStandIn({"private", (runtime / "systemd/private").string(), unit}));
    SystemdUserManager manager;
    EXPECT_EQ(manager.unitFileState(unit), "static");
    EXPECT_EQ(manager.unitFileState("other.service"), std::nullopt);
    EXPECT_EQ(manager.unitFileState(unit), "static");
    EXPECT_EQ(asked(), "asked " + unit + " by connection 1\nasked other.service by connection 1\nasked " + unit +
                           " by connection 1\n");
}

TEST_F(SystemdUserManagerTest, WithoutItsSocketAsksTheManagerOnTheSessionBus) {
    ASSERT_NO_FATAL_FAILURE(startBus());
    ASSERT_NO_FATAL_FAILURE(startStandIn({"bus", unit}));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    SystemdUserManager manager;
    EXPECT_EQ(manager.unitFileState(unit), "static");
    EXPECT_EQ(manager.unitFileState("other.service"), std::nullopt);
}

TEST_F(SystemdUserManagerTest, WithNoManagerAndNoSessionBusAnswersNoneAtOnce) {
    // No socket in the runtime folder, and the session bus's address is the one set where there is
    // none: nothing to connect to, and nothing started.
    SystemdUserManager manager;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.unitFileState(unit), std::nullopt);
    EXPECT_EQ(manager.unitFileState(unit), std::nullopt);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.1);

    // A session bus on which no manager runs.
    ASSERT_NO_FATAL_FAILURE(startBus());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    EXPECT_EQ(manager.unitFileState(unit), std::nullopt);
}

}  // namespace
}  // namespace quorvia
