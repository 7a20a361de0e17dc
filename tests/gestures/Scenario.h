// Table-driven gesture scenarios: timed frames in, the exact posted events and log lines out.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineHarness.h"

namespace quorvia::testing {

struct Scenario {
    using Events = std::vector<std::string>;

    std::string name;
    Script script;
    std::vector<std::string> events;  // dry-run lines without "EVENT "
    std::vector<std::string> logs;
    std::function<void(Config&)> configure = [](Config&) {};
    bool scrollable = false;
    // How long to let timers run after the last frame (long presses, the silence release,
    // glides).
    double settleSeconds = 4.0;
};

inline void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

inline std::string scenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

// Plays the scenario and checks the exact events and log lines, and that they pair up.
inline void runScenario(const Scenario& scenario) {
    Config config;
    scenario.configure(config);
    EngineHarness h(config);
    h.scrollable(scenario.scrollable);
    h.play(scenario.script);
    h.until((scenario.script.empty() ? 0 : scenario.script.back().t) + scenario.settleSeconds);
    EXPECT_EQ(h.events(), scenario.events);
    EXPECT_EQ(h.logs(), scenario.logs);
    EXPECT_THAT(pairingFaults(h.events()), ::testing::IsEmpty());
    EXPECT_EQ(h.engine().state(), GestureEngine::State::idle);
}

// Settings with the pointer filter off, so positions in the events are the fingers' own.
inline void unsmoothed(Config& config) { config.smoothing = false; }

}  // namespace quorvia::testing
