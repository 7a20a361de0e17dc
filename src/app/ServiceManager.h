// The user's service manager as the start-on-plug-in agent reads it. Asked over the manager's own
// interface, never by starting a program: the setup window asks once a second while it is open.
#pragma once

#include <optional>
#include <string>

namespace quorvia {

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // The state of the unit's file as the manager names it ("static", "enabled", "masked", ...);
    // none when the manager cannot be reached or does not know the unit.
    virtual std::optional<std::string> unitFileState(const std::string& unit) = 0;
};

}  // namespace quorvia
