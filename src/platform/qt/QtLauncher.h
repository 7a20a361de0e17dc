// The launcher port on Linux: starts a program by its absolute path with a fixed argument list,
// detached, never through a shell, so no text of ours or of the desktop can turn into a command.
#pragma once

#include <string>
#include <vector>

#include "events/Launcher.h"

namespace quorvia {

class QtLauncher final : public Launcher {
public:
    // `arguments` follow the program on every start.
    explicit QtLauncher(std::vector<std::string> arguments = {});

    // `path` must be an absolute path to an executable file. The completion runs before this
    // returns: a detached start either happens at once or fails at once.
    void openApplication(const std::string& path, Completion done) override;

private:
    std::vector<std::string> arguments_;
};

}  // namespace quorvia
