#include "entry/ReplayScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "hid/TextNotation.h"

namespace quorvia {

namespace {

// A decimal floating-point number filling the whole word: optional sign, digits with an optional
// fraction, optional exponent. No hexadecimal, infinity or NaN: a time must be a finite number.
std::optional<double> decimalNumber(std::string_view word) {
    // from_chars takes no leading plus sign.
    if (word.starts_with('+')) {
        word.remove_prefix(1);
        if (word.starts_with('-')) return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Tabs separate words as spaces do.
constexpr std::string_view blanks = " \t";

std::optional<ReplayFrame> frameOf(std::string_view line, ContactIDTable& ids) {
    const std::size_t start = line.find_first_not_of(blanks);
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(start);
    const std::optional<double> time = decimalNumber(rest.substr(0, rest.find_first_of(blanks)));
    if (!time || line.find("contacts=") == std::string_view::npos) return std::nullopt;
    ReplayFrame frame{*time, contactsIn(line)};
    frame.contacts.resize(keepFirstOfEachID(frame.contacts, ids));
    return frame;
}

}  // namespace

std::vector<ReplayFrame> parseReplayScript(std::string_view text) {
    std::vector<ReplayFrame> frames;
    ContactIDTable ids;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (std::optional<ReplayFrame> frame = frameOf(text.substr(from, end - from), ids)) frames.push_back(*frame);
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
