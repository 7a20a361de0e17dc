// Reading and writing whole files, for the settings, the log and the tools' input files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvia {

// Writes every byte, going on after short writes and interruptions; false on an error.
bool writeAll(int fd, std::string_view bytes);

// The file's bytes; nothing when it cannot be opened or read (missing, a folder, no permission).
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The whole file as text; nothing when it cannot be read or is not valid UTF-8.
std::optional<std::string> readTextFile(const std::filesystem::path& file);

}  // namespace quorvia
