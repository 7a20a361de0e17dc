// The command runner on POSIX: posix_spawnp and waitpid, no shell.
#pragma once

#include "app/CommandRunner.h"

namespace quorvia {

class PosixCommandRunner final : public CommandRunner {
public:
    // The child gets the null device as its standard input, output and error, no other descriptor
    // of ours (a lock file stays ours alone), default signal handling and an empty signal mask,
    // and our environment. A bare name is looked up on PATH as execvp does.
    //
    // Returns the exit status; -1 when the program cannot be started (not found, not executable);
    // 128 + the signal number when a signal ended it, as shells report it, so a killed command is
    // a failure and still tells which signal.
    int run(const std::string& program, const std::vector<std::string>& arguments) override;
};

}  // namespace quorvia
