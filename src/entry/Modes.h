// Choosing a command-line diagnostic mode. The table of modes lives in Modes.cpp, one row per
// mode, in the order in which they are tried.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvia {

// The process arguments; element 0 is the executable path.
using Arguments = std::span<const std::string>;

struct Mode {
    std::string_view name;   // as in the usage text
    std::string_view flag;   // found at its first occurrence anywhere after the executable path
    std::size_t arguments;   // how many must follow the flag for the mode to be chosen
    // Runs the mode with the flag at args[flagAt]; prints its own output and ends the process.
    void (*run)(Arguments args, std::size_t flagAt);
};

struct ModeChoice {
    const Mode* mode = nullptr;
    std::size_t flagAt = 0;
};

// The diagnostic modes of this build, in the order they are tried.
std::span<const Mode> diagnosticModes();

// Index of the first occurrence of `flag` after the executable path.
std::optional<std::size_t> findFlag(Arguments args, std::string_view flag);

// The first row whose flag is present with enough arguments after its first occurrence. A flag
// short of arguments only fails its own row; later occurrences of it are not looked at.
std::optional<ModeChoice> chooseMode(std::span<const Mode> table, Arguments args);

// The first argument after the executable path that looks like an option ("-" and more) but is
// none this build knows: no mode flag of the table, nor --hex, --not-scrollable, --help, --version.
std::optional<std::string> unknownOption(std::span<const Mode> table, Arguments args);

}  // namespace quorvia
