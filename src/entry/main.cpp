// The program entry: a diagnostic mode when the command line names one, else the application.
#include <iostream>
#include <string>
#include <vector>

#include "entry/Driver.h"
#include "entry/Modes.h"
#include "entry/Usage.h"
#include "settings/Brand.h"

int main(int argc, char** argv) {
    using namespace quorvia;
    const std::vector<std::string> args(argv, argv + argc);

    if (std::optional<ModeChoice> choice = chooseMode(diagnosticModes(), args)) {
        choice->mode->run(args, choice->flagAt);
        return 1;  // modes end the process themselves
    }

    // Tried only once no mode matched, so they never shadow one.
    if (findFlag(args, "--help")) {
        std::cout << usageText();
        return 0;
    }
    if (findFlag(args, "--version")) {
        std::cout << Brand::name() << ' ' << Brand::version() << '\n';
        return 0;
    }

    // A mistyped flag would otherwise look like a silent usage dump.
    if (std::optional<std::string> unknown = unknownOption(diagnosticModes(), args)) {
        std::cerr << "unknown option " << *unknown << '\n' << usageText();
        return 2;
    }

    // A mode's flag without its operands, or "--hex" alone: the usage, never the driver.
    if (args.size() > 1) {
        std::cerr << usageText();
        return 2;
    }
    return runDriver(argc, argv);
}
