/*
 * Writes byte strings to a descriptor in full, and reads regular files under a size limit, either
 * whole or line by line. Both ways of reading open the file through one helper that refuses
 * anything but a regular file, and both report failure as a ReadError. The line reader keeps its
 * unread bytes between begin_ and end_ of a single buffer: next() looks for a line feed there and
 * calls fill() for more when it finds none. Its lines are views into that buffer, so a caller must
 * copy what it needs before asking for the next one.
 */
#include "settings/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quorvia {

// A single write may take only part of the bytes, so the loop goes on from where it stopped. On
// false, some bytes may already be written and errno holds the cause, which writeAtomically reads.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // Text is almost all ASCII: skip eight such bytes at a time.
        if (n - i >= 8) {
            std::uint64_t word;
            // Copied rather than cast, because the position may not be aligned. The mask tests the
            // top bit of each byte, so byte order does not matter.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t minimum;
        std::uint32_t code;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = b0 & 0x07;
        } else {
            return false;  // a continuation byte or 0xF8...0xFF cannot start a character
        }
        // Refuses a character cut off by the end of the text, before the loop below could read
        // past it.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = code << 6 | (b & 0x3F);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates
        // and codes past 0x10FFFF are not characters either.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string_view reasonText(ReadError error) {
    switch (error) {
        case ReadError::none: return "read";
        case ReadError::missing: return "missing";
        case ReadError::permissionDenied: return "permission denied";
        case ReadError::notRegularFile: return "not a regular file";
        case ReadError::tooLarge: return "too large";
        case ReadError::notUtf8: return "not UTF-8";
        case ReadError::failed: return "read error";
    }
    return "read error";
}

std::string cannotReadLine(const std::string& path, ReadError error) {
    return "cannot read " + path + " (" + std::string(reasonText(error)) + ")";
}

namespace {

ReadError openError(int error) {
    switch (error) {
        case ENOENT:
        // A parent that is not a directory means the file cannot exist. The distinction matters to
        // Config::load, which may create a missing file but never saves over one it failed to
        // read.
        case ENOTDIR: return ReadError::missing;
        case EACCES:
        case EPERM: return ReadError::permissionDenied;
        default: return ReadError::failed;
    }
}

// Opens a regular file for reading. O_NONBLOCK makes opening a FIFO return at once instead of
// waiting for a writer; it is cleared again, though regular files ignore it anyway.
int openRegular(const std::filesystem::path& file, ReadError& error, off_t* size = nullptr) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = openError(errno);
        return -1;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one that will be read.
    if (::fstat(fd, &st) != 0) {
        error = ReadError::failed;
    } else if (!S_ISREG(st.st_mode)) {
        error = ReadError::notRegularFile;
    } else {
        if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (size != nullptr) *size = st.st_size;
        error = ReadError::none;
        return fd;
    }
    ::close(fd);
    return -1;
}

// read() without the interruptions.
ssize_t readSome(int fd, char* into, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(fd, into, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

FileContents readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileContents result;
    off_t size = 0;
    int fd = openRegular(file, result.error, &size);
    if (fd < 0) return result;
    if (size > 0 && static_cast<std::uintmax_t>(size) > maxBytes) {
        ::close(fd);
        result.error = ReadError::tooLarge;
        return result;
    }
    // The size may change while reading (a log being written): read at most one byte past the
    // limit, whatever stat said.
    result.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(size), maxBytes) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == result.bytes.size()) {
            if (have > maxBytes) break;
            // Reached when the file outgrew its reported size. One reported as 0 starts with 1
            // byte, then gets 4096, then doubles up to the limit plus one.
            result.bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(have * 2, 4096)));
        }
        ssize_t n = readSome(fd, result.bytes.data() + have, result.bytes.size() - have);
        if (n < 0) {
            ::close(fd);
            return FileContents{{}, ReadError::failed};
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (have > maxBytes) return FileContents{{}, ReadError::tooLarge};
    result.bytes.resize(have);
    return result;
}

FileContents readTextFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileContents result = readRegularFile(file, maxBytes);
    if (result && !isValidUtf8(result.bytes)) return FileContents{{}, ReadError::notUtf8};
    return result;
}

// At least one byte, since doubling zero would never grow, and at most the longest line plus its
// line feed. A failed open stays in error_, so next() returns false from the start.
TextLines::TextLines(const std::filesystem::path& file, std::size_t maxLine, std::size_t bufferBytes)
    : maxLine_(maxLine), buffer_(std::clamp<std::size_t>(bufferBytes, 1, maxLine + 1)) {
    fd_ = openRegular(file, error_);
}

TextLines::~TextLines() {
    if (fd_ >= 0) ::close(fd_);
}

bool TextLines::fill() {
    // Keep the unread part, at the front.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // next() calls only when the unread part has no line feed, so a full buffer is one unfinished
    // line. With a limit of 100, a buffer of 64 grows to 101; full again, it proves the line too
    // long.
    if (end_ == buffer_.size()) {
        if (buffer_.size() > maxLine_) {
            error_ = ReadError::tooLarge;
            return false;
        }
        buffer_.resize(std::min(buffer_.size() * 2, maxLine_ + 1));
    }
    ssize_t n = readSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) {
        error_ = ReadError::failed;
        return false;
    }
    // There is always room for at least one byte here, so zero can only mean the end of the file.
    if (n == 0) eof_ = true;
    end_ += static_cast<std::size_t>(n);
    return true;
}

// False means either the end or an error, and error_ tells them apart; an error is final. "a\n\nb"
// gives "a", an empty line and "b", while a line feed at the very end adds no empty line.
bool TextLines::next(std::string_view& line) {
    if (error_ != ReadError::none) return false;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        if (const void* feed = std::memchr(start, '\n', end_ - begin_)) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
            line = std::string_view(start, length);
            begin_ += length + 1;
            break;
        }
        if (eof_) {
            if (begin_ == end_) return false;
            line = std::string_view(start, end_ - begin_);
            begin_ = end_;
            break;
        }
        if (!fill()) return false;
    }
    if (line.size() > maxLine_) {
        error_ = ReadError::tooLarge;
        return false;
    }
    // No multi-byte character contains a line feed byte, so splitting first never cuts a valid
    // one. Lines before a bad one have already been handed out.
    if (!isValidUtf8(line)) {
        error_ = ReadError::notUtf8;
        return false;
    }
    return true;
}

}  // namespace quorvia
