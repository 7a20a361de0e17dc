// In-memory service manager: records every unit asked about and answers with a state the test
// chooses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ServiceManager.h"

namespace quorvia {

class SimServiceManager final : public ServiceManager {
public:
    // Every unit asked about, in order.
    std::vector<std::string> asked;
    // The answer; a unit without an [Install] section is "static".
    std::optional<std::string> state = "static";

    std::optional<std::string> unitFileState(const std::string& unit) override {
        asked.push_back(unit);
        return state;
    }
};

}  // namespace quorvia
