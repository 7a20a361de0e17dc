// The dry run's launcher: each open becomes the line "EVENT open <path>" on a stream, flushed at
// once, and nothing starts. The desktop's launcher is written as the path the engine names it by.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "events/Launcher.h"

namespace quorvia {

class PrintingLauncher final : public Launcher {
public:
    // The stream must outlive the launcher.
    explicit PrintingLauncher(std::ostream& out) : out_(&out) {}

    // Completes at once, without an error: nothing was asked of a desktop that could fail.
    void openApplication(const std::string& path, Completion done) override;
    bool openDesktopLauncher() override;

private:
    void print(std::string_view path);

    std::ostream* out_;
};

}  // namespace quorvia
