#include "entry/ReplayScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace quorvia {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal floating-point number filling the whole word: optional sign, digits with an optional
// fraction, optional exponent. No hexadecimal, infinity or NaN: a time must be a finite number.
std::optional<double> decimalNumber(std::string_view word) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < word.size() && isDigit(word[i])) ++i, ++digits;
    if (i < word.size() && word[i] == '.') {
        ++i;
        while (i < word.size() && isDigit(word[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < word.size() && isDigit(word[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != word.size()) return std::nullopt;
    // from_chars takes no leading plus sign.
    const std::string_view number = word.front() == '+' ? word.substr(1) : word;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads "\d+" at text[i]; `fits` tells whether the digits make a signed 64-bit integer.
bool readDigits(std::string_view text, std::size_t& i, std::int64_t& value, bool& fits) {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == start) return false;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    fits = fits && error == std::errc() && end == text.data() + i;
    return true;
}

bool expect(std::string_view text, std::size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

// Every match of #(\d+)\((\d+),(\d+)\), left to right, as contacts.
Frame contactsOf(std::string_view line) {
    Frame contacts;
    std::size_t from = 0;
    while ((from = line.find('#', from)) != std::string_view::npos) {
        std::size_t i = from + 1;
        Contact c;
        bool fits = true;
        const bool matched = readDigits(line, i, c.id, fits) && expect(line, i, '(') && readDigits(line, i, c.x, fits) &&
                             expect(line, i, ',') && readDigits(line, i, c.y, fits) && expect(line, i, ')');
        if (!matched) {
            ++from;
            continue;
        }
        if (fits) contacts.push_back(c);
        from = i;
    }
    return contacts;
}

// Tabs separate words as spaces do.
constexpr std::string_view blanks = " \t";

std::optional<ReplayFrame> frameOf(std::string_view line) {
    const std::size_t start = line.find_first_not_of(blanks);
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(start);
    const std::optional<double> time = decimalNumber(rest.substr(0, rest.find_first_of(blanks)));
    if (!time || line.find("contacts=") == std::string_view::npos) return std::nullopt;
    ReplayFrame frame{*time, contactsOf(line)};
    frame.contacts.resize(keepFirstOfEachID(frame.contacts));
    return frame;
}

}  // namespace

std::vector<ReplayFrame> parseReplayScript(std::string_view text) {
    std::vector<ReplayFrame> frames;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (std::optional<ReplayFrame> frame = frameOf(text.substr(from, end - from))) frames.push_back(*frame);
        from = end + 1;
    }
    return frames;
}

bool framesWithinADay(std::span<const ReplayFrame> frames) {
    if (frames.empty()) return true;
    const double t0 = frames.front().time;
    return std::all_of(frames.begin(), frames.end(),
                       [t0](const ReplayFrame& f) { return std::abs(f.time - t0) <= maxScriptSpanSeconds; });
}

}  // namespace quorvia
