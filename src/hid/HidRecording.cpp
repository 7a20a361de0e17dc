/*
 * Parses a recording line by line, choosing by the letter before the colon. A "D:" line selects
 * the device that later "R:" and "N:" lines fill in, so lines must come in file order. The helpers
 * take words off the front of a view, and a number counts only if its whole word parses. Each
 * event overwrites the last, so its time and bytes must be used before the next "E:" line is read.
 */
#include "hid/HidRecording.h"

#include <charconv>
#include <cmath>

namespace quorvia {

namespace {

// A report is at most a few kilobytes; a larger length is a corrupt line.
constexpr std::size_t maxRecordedBytes = 65536;

std::string_view trimmedLeft(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The next word of `text`, which loses it and the blanks before the one after.
std::string_view nextWord(std::string_view& text) {
    text = trimmedLeft(text);
    // A '\r' ends a word but is not skipped as a blank, so at the end of a CRLF line the next word
    // is empty.
    const std::size_t end = std::min(text.find_first_of(" \t\r"), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

template <typename T>
bool readNumber(std::string_view word, T& value, int base = 10) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size();
}

// "SSSSSS.UUUUUU": plain decimal seconds, never negative, never infinite.
bool readSeconds(std::string_view word, double& seconds) {
    if (word.empty() || word.front() == '-' || word.front() == '+') return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), seconds, std::chars_format::fixed);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(seconds);
}

}  // namespace

bool isRecordingLine(std::string_view line) { return line.starts_with("R:") || line.starts_with("E:"); }

bool HidRecording::readBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    std::size_t length = 0;
    if (!readNumber(nextWord(text), length) || length > maxRecordedBytes) return false;
    bytes.clear();
    while (bytes.size() < length) {
        const std::string_view word = nextWord(text);
        // Fewer bytes than announced are accepted: "3 05 0d" gives two.
        if (word.empty()) break;
        unsigned value = 0;
        // At most two hex digits keep the value within 0xFF, so the cast below loses nothing.
        if (word.size() > 2 || !readNumber(word, value, 16)) return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

HidRecording::Line HidRecording::read(std::string_view line) {
    if (line.size() < 2 || line[1] != ':') return Line::other;
    std::string_view rest = line.substr(2);
    switch (line[0]) {
        case 'D': {
            int index = 0;
            if (!readNumber(nextWord(rest), index) || index < 0) return Line::other;
            current_ = index;
            // Adds the device if it is new; a known one keeps its name and descriptor.
            devices_[index];
            return Line::device;
        }
        case 'R': {
            // Read aside first, so a malformed line leaves the device's earlier descriptor intact.
            std::vector<std::uint8_t> descriptor;
            if (!readBytes(rest, descriptor)) return Line::other;
            devices_[current_].descriptor = std::move(descriptor);
            return Line::descriptor;
        }
        case 'N': {
            std::string_view name = trimmedLeft(rest);
            while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.remove_suffix(1);
            devices_[current_].name = std::string(name);
            return Line::other;
        }
        case 'E': {
            double seconds = 0;
            // A bad byte can leave event_ partly filled while eventTime_ keeps its old value, so
            // both belong together only after Line::event.
            if (!readSeconds(nextWord(rest), seconds) || !readBytes(rest, event_)) return Line::other;
            eventTime_ = seconds;
            return Line::event;
        }
        default:
            return Line::other;
    }
}

}  // namespace quorvia
