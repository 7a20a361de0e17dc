// The start-on-plug-in port as the application uses it: the agent that starts the driver when a
// touch screen is plugged in.
#pragma once

namespace quorvia {

class StartOnPlugIn {
public:
    virtual ~StartOnPlugIn() = default;
    // Installs and loads the agent when it is not in place; logs what it did.
    virtual void registerAgent() = 0;
    // Unloads and deletes the agent; logs.
    virtual void unregisterAgent() = 0;
    // The agent is in place and loaded.
    virtual bool enabled() = 0;
    // This process was started by the agent.
    virtual bool launchedByAgent() = 0;

    // No start on plug-in: never in place, never the starter, and nothing to install or remove.
    static StartOnPlugIn& none();
};

inline StartOnPlugIn& StartOnPlugIn::none() {
    class None final : public StartOnPlugIn {
        void registerAgent() override {}
        void unregisterAgent() override {}
        bool enabled() override { return false; }
        bool launchedByAgent() override { return false; }
    };
    static None none;
    return none;
}

}  // namespace quorvia
