/*
 * Turns the process arguments into a diagnostic mode and runs it. A table pairs flags with small
 * adapters that pick their operands out of the arguments by position and hand them to the tool.
 * chooseMode walks that table using findFlag and gives back a row with the flag's index; the row's
 * run function then takes the same arguments and that index. The adapters index past the flag
 * unchecked, so they rely on chooseMode having counted the operands first.
 */
#include "entry/Modes.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "entry/Capture.h"
#include "entry/DecodeTool.h"
#include "entry/DescribeTool.h"
#include "entry/DeviceCheck.h"
#include "entry/FuzzTool.h"
#include "entry/RenderUi.h"
#include "entry/Replay.h"

namespace quorvia {

namespace {

void captureMode(Arguments args, std::size_t) { runCapture(args); }

void renderUiMode(Arguments args, std::size_t at) { runRenderUi(args[at + 1]); }

void checkDeviceMode(Arguments args, std::size_t at) { runCheckDevice(args[at + 1]); }

void fuzzMode(Arguments args, std::size_t at) {
    // With the flag as the last argument, at + 1 equals the size and the subspan is empty, which
    // is still valid.
    const FuzzOptions options = readFuzzOptions(args.subspan(at + 1));
    std::optional<std::vector<Bytes>> seeds = loadSeedFiles(options.seedFiles, std::cout);
    if (!seeds) {
        std::cout.flush();
        std::exit(1);
    }
    runFuzz(options.iterations, options.seed, *seeds);
}

void describeMode(Arguments args, std::size_t at) { runDescribe(args[at + 1]); }

void decodeMode(Arguments args, std::size_t at) { runDecode(args[at + 1], args[at + 2]); }

void decodeRecordingMode(Arguments args, std::size_t at) { runDecodeRecording(args[at + 1]); }

void replayMode(Arguments args, std::size_t at) {
    runReplay(args[at + 1], !findFlag(args, "--not-scrollable"),
              findFlag(args, "--post").has_value());
}

// Tried top to bottom; the first row that matches runs.
constexpr Mode modeTable[] = {
    {"capture", "--capture", 0, captureMode},  // "--hex" anywhere adds report bytes
    {"render-ui", "--render-ui", 1, renderUiMode},
    {"check-device", "--check-device", 1, checkDeviceMode},
    {"fuzz", "--fuzz", 0, fuzzMode},
    {"describe", "--describe", 1, describeMode},
    {"decode", "--decode", 2, decodeMode},
    {"decode", "--decode", 1, decodeRecordingMode},  // a recording holds descriptor and reports
    // "--not-scrollable" anywhere turns scrolling off; "--post" sends the events to the desktop
    {"replay", "--replay", 1, replayMode},
};

}  // namespace

std::span<const Mode> diagnosticModes() { return modeTable; }

std::optional<std::size_t> findFlag(Arguments args, std::string_view flag) {
    if (args.size() < 2) return std::nullopt;
    auto it = std::find(args.begin() + 1, args.end(), flag);
    if (it == args.end()) return std::nullopt;
    return static_cast<std::size_t>(std::distance(args.begin(), it));
}

// Row order matters where two rows share a flag. For "quorvia --decode rec", the flag is at 1 and
// 3 - 1 - 1 = 1 argument follows: the two-argument row fails and the one-argument row runs. The
// choice points into the table, which must outlive it.
std::optional<ModeChoice> chooseMode(std::span<const Mode> table, Arguments args) {
    for (const Mode& mode : table) {
        std::optional<std::size_t> at = findFlag(args, mode.flag);
        if (at && args.size() - *at - 1 >= mode.arguments) return ModeChoice{&mode, *at};
    }
    return std::nullopt;
}

std::optional<std::string> unknownOption(std::span<const Mode> table, Arguments args) {
    constexpr std::string_view modifiers[] = {"--hex", "--not-scrollable", "--post", "--help", "--version"};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Empty arguments and a lone "-" count as operands; the size test also keeps front() off
        // an empty string.
        if (arg.size() < 2 || arg.front() != '-') continue;
        const bool known =
            std::any_of(table.begin(), table.end(), [&](const Mode& m) { return m.flag == arg; }) ||
            std::find(std::begin(modifiers), std::end(modifiers), arg) != std::end(modifiers);
        if (!known) return arg;
    }
    return std::nullopt;
}

}  // namespace quorvia
