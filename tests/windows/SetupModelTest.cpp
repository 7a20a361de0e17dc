// The setup window's model against in-memory ports: what each step checks, what its button asks
// for, and polling that runs once a second only while the window is open.
#include "windows/SetupModel.h"

#include <gtest/gtest.h>

#include "app/StartOnPlugIn.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimPermissionRequests.h"
#include "platform/sim/SimSetupFlag.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

// An agent held in memory. Registering turns it on unless `installable` is false, which plays a
// refused installation; the attempt is counted either way.
class FakeAgent final : public StartOnPlugIn {
public:
    void registerAgent() override {
        ++registrations;
        if (installable) on = true;
    }
    void unregisterAgent() override { on = false; }
    // The count of calls lets the polling test measure how often the model refreshes.
    bool enabled() override {
        ++checks;
        return on;
    }
    bool launchedByAgent() override { return false; }
    bool on = false;
    bool installable = true;
    int registrations = 0;
    int checks = 0;
};

class SetupModelTest : public ::testing::Test {
protected:
    // Both permissions start off, so that the steps are open until a test grants something.
    SetupModelTest() {
        host.accessibility = false;
        host.inputMonitoring = false;
    }
    SimAppHost host;
    FakeAgent agent;
    SimPermissionRequests requests{host};
    SimSetupFlag flag;
    VirtualScheduler scheduler;
    // Declared last because its ports refer to the members above: they are constructed before it
    // and destroyed after it.
    SetupModel model{{[this] { return host.accessibilityEnabled(); }, [this] { return host.inputMonitoringGranted(); },
                      [this] { return agent.enabled(); }, [this] { agent.registerAgent(); }, &requests, &flag,
                      &scheduler}};
};

TEST_F(SetupModelTest, EachStepIsTickedByItsOwnCheck) {
    model.touchStatus = [] {
        return std::pair<std::optional<std::string>, std::optional<std::string>>{"Elo Panel, SiS HID Touch Controller",
                                                                                 std::nullopt};
    };
    model.refresh();
    EXPECT_EQ(model.state(), (SetupModel::State{false, false, false, "Elo Panel, SiS HID Touch Controller", {}, "", ""}));
    EXPECT_FALSE(model.allDone());

    struct Row {
        const char* name;
        bool accessibility, inputMonitoring, autoStart;
    };
    // The first three rows turn on one check each, so a step wired to the wrong check would show.
    // From row to row a step must also lose its tick again, as accessibility does in the second.
    for (const Row row : {Row{"accessibility", true, false, false}, Row{"access", false, true, false},
                          Row{"agent", false, false, true}, Row{"all", true, true, true}}) {
        host.accessibility = row.accessibility;
        host.inputMonitoring = row.inputMonitoring;
        agent.on = row.autoStart;
        model.refresh();
        EXPECT_EQ(model.state().accessibility, row.accessibility) << row.name;
        EXPECT_EQ(model.state().inputMonitoring, row.inputMonitoring) << row.name;
        EXPECT_EQ(model.state().autoStart, row.autoStart) << row.name;
        // The display is still unknown here, yet the last row expects allDone() to be true: only
        // the three checks count.
        EXPECT_EQ(model.allDone(), row.autoStart && row.accessibility && row.inputMonitoring) << row.name;
    }
}

TEST_F(SetupModelTest, ButtonsAskOnceAndTickTheirStepAtOnce) {
    int updates = 0;
    const Subscription view = model.observe([&] { ++updates; });
    model.turnOnAccessibility();
    EXPECT_EQ(requests.accessibilityRequests, 1);
    EXPECT_TRUE(model.state().accessibility);
    model.installAccessRule();
    EXPECT_EQ(requests.accessRuleRequests, 1);
    EXPECT_TRUE(model.state().inputMonitoring);
    model.turnOnAutoStart();
    EXPECT_EQ(agent.registrations, 1);
    EXPECT_TRUE(model.allDone());
    // One update for each press. Polling was never started, so the ticks seen above come from the
    // presses themselves.
    EXPECT_EQ(updates, 3);
}

TEST_F(SetupModelTest, ARefusedRequestLeavesTheStepOpen) {
    requests.grant = false;
    agent.installable = false;
    model.turnOnAccessibility();
    model.installAccessRule();
    model.turnOnAutoStart();
    // A default State has no step ticked and no advice, so this also shows that a refusal without
    // advice leaves both texts empty.
    EXPECT_EQ(model.state(), SetupModel::State{});
    EXPECT_EQ(requests.accessibilityRequests + requests.accessRuleRequests + agent.registrations, 3)
        << "one request per press, no retries";
}

TEST_F(SetupModelTest, AnAccessRuleThatCouldNotBeInstalledSaysWhatToRunUntilATryWorks) {
    requests.grant = false;
    requests.refusal.advice = "pkexec is not installed. Run this in a terminal instead:";
    requests.refusal.command = "sudo /usr/libexec/quorvia-install-rules";
    model.installAccessRule();
    EXPECT_FALSE(model.state().inputMonitoring);
    EXPECT_EQ(model.state().accessRuleAdvice, requests.refusal.advice);
    EXPECT_EQ(model.state().accessRuleCommand, requests.refusal.command);
    model.refresh();
    EXPECT_EQ(model.state().accessRuleCommand, requests.refusal.command) << "polling keeps the advice";

    requests.grant = true;
    // Success must clear the advice as well as tick the step, or the window would go on showing a
    // command that is no longer needed.
    model.installAccessRule();
    EXPECT_TRUE(model.state().inputMonitoring);
    EXPECT_EQ(model.state().accessRuleAdvice, "");
    EXPECT_EQ(model.state().accessRuleCommand, "");
}

TEST_F(SetupModelTest, PollingStartsWithTheWindowAndStopsWhenItCloses) {
    model.startPolling();
    EXPECT_TRUE(model.polling());
    EXPECT_EQ(agent.checks, 1) << "refreshed at once";

    // Stops just short of the first tick; the 0.01 further down completes the second and brings
    // the next check.
    scheduler.advance(0.99);
    EXPECT_EQ(agent.checks, 1);
    host.accessibility = true;  // granted elsewhere while the window is open
    scheduler.advance(0.01);
    EXPECT_EQ(agent.checks, 2);
    EXPECT_TRUE(model.state().accessibility) << "ticked within a second";
    // Three more ticks take the count from 2 to 5.
    scheduler.advance(3);
    EXPECT_EQ(agent.checks, 5);

    EXPECT_FALSE(flag.shown);
    // Closing the window does two things: it ends the polling and records in the flag that the
    // setup was shown.
    model.windowClosed();
    EXPECT_FALSE(model.polling());
    EXPECT_TRUE(flag.shown);
    scheduler.advance(10);
    EXPECT_EQ(agent.checks, 5) << "no polling while closed";

    model.startPolling();  // shown again
    model.startPolling();  // twice: still one timer
    scheduler.advance(1);
    // From 5, each startPolling() refreshes at once, which makes 7, and the single timer adds one
    // tick. A second timer left running would give 9.
    EXPECT_EQ(agent.checks, 8);
}

// A model without ports must accept the same calls and do nothing: no agent is there to turn on,
// and no check runs that could overwrite the given state.
TEST(SetupModelWithoutPortsTest, KeepsTheStateItIsGiven) {
    SetupModel model;
    SetupModel::State sample;
    sample.accessibility = true;
    sample.touchName = "SiS HID Touch Controller";
    sample.displayName = "PLT2336";
    model.setState(sample);
    model.turnOnAutoStart();
    model.windowClosed();
    EXPECT_FALSE(model.state().autoStart);
    EXPECT_TRUE(model.state().accessibility);
}

}  // namespace
}  // namespace quorvia
