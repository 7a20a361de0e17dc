// Reading the hexadecimal text files that the descriptor, report and fuzz tools take.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/Files.h"

namespace quorvia {

// The bytes written in a hex text file of at most 1 MiB. When the file cannot be read, writes
// "cannot read <path> (<reason>)" to `out` and gives nothing; the calling tool then ends with
// status 1.
std::optional<std::vector<std::uint8_t>> loadHex(const std::string& path, std::ostream& out);

}  // namespace quorvia
