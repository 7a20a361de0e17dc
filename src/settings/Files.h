// Reading and writing whole files, for the settings, the log and the tools' input files.
//
// Every file the program reads is outside input: it must be a regular file of bounded size, so a
// device node, a FIFO or a huge file ends in a clear refusal instead of a hang or an exhausted
// memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvia {

// Writes every byte, going on after short writes and interruptions; false on an error.
bool writeAll(int fd, std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Why a file was refused, as the tools print it after "cannot read PATH".
enum class ReadError { none, missing, permissionDenied, notRegularFile, tooLarge, notUtf8, failed };

// "missing", "not a regular file", "too large", "not UTF-8", ...
std::string_view reasonText(ReadError error);

// A file's contents, or why there are none.
struct FileContents {
    std::string bytes;
    ReadError error = ReadError::none;
    explicit operator bool() const { return error == ReadError::none; }
};

inline constexpr std::size_t kibibyte = 1024;
inline constexpr std::size_t mebibyte = 1024 * kibibyte;

// The bytes of a regular file of at most maxBytes. Opening never blocks (a FIFO is refused, not
// waited on) and reading stops one byte past the limit, so /dev/zero or a growing file cannot
// exhaust memory.
FileContents readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// The same, and the bytes must be valid UTF-8.
FileContents readTextFile(const std::filesystem::path& file, std::size_t maxBytes);

// "cannot read PATH (reason)", the one line every tool prints for a refused input.
std::string cannotReadLine(const std::string& path, ReadError error);

// A text file read line by line in constant memory: only the current line is held, so a file of
// any size costs what its longest line does. Lines end at line feeds; the last line needs none.
class TextLines {
public:
    // A line longer than this is refused as too large: no report or script line comes close.
    static constexpr std::size_t maxLineBytes = mebibyte;

    // The buffer starts at bufferBytes and grows only for a line longer than it; tests and fuzzing
    // pass small sizes to put line ends on every buffer boundary.
    explicit TextLines(const std::filesystem::path& file, std::size_t maxLine = maxLineBytes,
                       std::size_t bufferBytes = 64 * kibibyte);
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // The next line without its line feed; false at the end or on an error (see error()). A line
    // that is not valid UTF-8 ends the reading with notUtf8. The view lasts until the next call.
    bool next(std::string_view& line);

    // none while reading went well; set when opening or reading failed.
    ReadError error() const { return error_; }

private:
    bool fill();

    int fd_ = -1;
    std::size_t maxLine_;
    ReadError error_ = ReadError::none;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte in buffer_
    std::size_t end_ = 0;    // one past the last byte read into buffer_
    bool eof_ = false;
};

}  // namespace quorvia
