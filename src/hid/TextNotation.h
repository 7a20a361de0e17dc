// The text forms of reports and contacts, written by the capture tool and read by the descriptor,
// report and replay tools:
//   hex text   "05 0d 09 04": hex digits (either case) in pairs, everything else dropped;
//   a contact  "#ID(X,Y)": identifier and coordinates in decimal;
//   a frame    "frame contacts=N " followed by its contacts joined by single spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hid/Contact.h"

namespace quorvia {

// Keeps only hex digits (either case) and pairs them from the start, high digit first.
// Everything else is dropped, so "05 0D", "050d" and "05,0d" read alike; a lone last digit is lost.
std::vector<std::uint8_t> hexBytes(std::string_view text);
// A line of a reports file: its bytes, read into `scratch` (which only grows), or nothing when it
// is no report: empty, a comment ('#' first), only spaces and tabs, or text (it holds a letter
// other than a-f, either case, or x).
std::optional<std::span<const std::uint8_t>> readReportLine(std::string_view line, std::vector<std::uint8_t>& scratch);
// Appends "01 0a ff": two lower-case digits per byte, single spaces between.
void appendHex(std::string& text, std::span<const std::uint8_t> bytes);

// Appends "#ID(X,Y)".
void appendContact(std::string& text, const Contact& contact);
std::string contactText(const Contact& contact);
// Appends "frame contacts=N " and the contacts joined by single spaces (a lift keeps the space).
void appendFrame(std::string& text, FrameView frame);
std::string frameText(FrameView frame);

// Every match of #(\d+)\((\d+),(\d+)\) in `text`, left to right. A contact whose identifier, x
// or y has too many digits for a signed 64-bit integer is dropped.
Frame contactsIn(std::string_view text);

}  // namespace quorvia
