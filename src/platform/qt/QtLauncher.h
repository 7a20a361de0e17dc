// The launcher port on Linux: starts a program by its absolute path with a fixed argument list,
// detached, never through a shell, so no text of ours or of the desktop can turn into a command.
// The desktop's own launcher opens on its key chord (Super+A, Alt+F1, ...), typed through the
// event output.
#pragma once

#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "events/EventOutput.h"
#include "events/Launcher.h"

namespace quorvia {

class QtLauncher final : public Launcher {
public:
    // `arguments` follow the program on every start. Without an output there is no desktop
    // launcher to open.
    explicit QtLauncher(std::vector<std::string> arguments = {});
    // The desktop's launcher chord is typed through `keys`; both must outlive the launcher.
    QtLauncher(EventOutput& keys, const DesktopShortcuts& shortcuts, std::vector<std::string> arguments = {});

    // `path` must be an absolute path to an executable file. The completion runs before this
    // returns: a detached start either happens at once or fails at once.
    void openApplication(const std::string& path, Completion done) override;
    // False when the desktop binds no chord to its launcher.
    bool openDesktopLauncher() override;

private:
    std::vector<std::string> arguments_;
    EventOutput* keys_ = nullptr;
    const DesktopShortcuts* shortcuts_ = nullptr;
};

}  // namespace quorvia
