// The command-runner port: runs a program with a fixed argument list and waits for it to end.
#pragma once

#include <string>
#include <vector>

namespace quorvia {

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs `program` with `arguments` (never through a shell) with its input and output on the
    // null device, and waits until it exits. A bare name such as "systemctl" is looked up on PATH,
    // a name with a slash is taken as it is. Returns the exit status, or -1 when the program could
    // not be started.
    virtual int run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

}  // namespace quorvia
