// In-memory command runner: records every command and answers with a status the test chooses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/CommandRunner.h"

namespace quorvia {

class SimCommandRunner final : public CommandRunner {
public:
    struct Command {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Command&) const = default;
    };

    // Every command run, in order.
    std::vector<Command> commands;
    // The status of a command; every command succeeds (0) when unset.
    std::function<int(const Command&)> status;

    int run(const std::string& program, const std::vector<std::string>& arguments) override {
        commands.push_back({program, arguments});
        return status ? status(commands.back()) : 0;
    }
};

}  // namespace quorvia
