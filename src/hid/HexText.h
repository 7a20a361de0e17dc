// Hexadecimal text as written by the capture tool and read by the descriptor and report tools.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvia {

// Keeps only hex digits (either case) and pairs them from the start, high digit first.
// Everything else is dropped, so "05 0D", "050d" and "05,0d" read alike; a lone last digit is lost.
std::vector<std::uint8_t> hexBytes(std::string_view text);

}  // namespace quorvia
