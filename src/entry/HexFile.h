// Reading the hexadecimal text files that the descriptor, report and fuzz tools take.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvia {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The whole file as text; nothing when it cannot be opened or read, or is not valid UTF-8.
std::optional<std::string> readTextFile(const std::string& path);

// The bytes written in a hex text file. When the file cannot be read, writes "cannot read <path>"
// to `out` and gives nothing; the calling tool then ends with status 1.
std::optional<std::vector<std::uint8_t>> loadHex(const std::string& path, std::ostream& out);

}  // namespace quorvia
