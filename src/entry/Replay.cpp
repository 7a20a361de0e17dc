#include "entry/Replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>

#include "events/CursorHider.h"
#include "events/EventPoster.h"
#include "gestures/GestureEngine.h"
#include "mapping/DisplayMapper.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/GuiApplication.h"
#include "platform/qt/QtDisplays.h"
#include "platform/qt/QtScheduler.h"
#include "settings/Config.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Where frames land when the desktop names no display: a 1920 x 1080 display left of the main one.
constexpr Rect madeUpBounds{-1920, 0, 1920, 1080};
// How long the replay goes on after the last frame, so that timers (long press, the silence
// release, a glide) can still act.
constexpr double tailSeconds = 2.5;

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

std::optional<ReplayFrame> frameOf(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(start);
    const std::optional<double> time = decimalNumber(rest.substr(0, rest.find(' ')));
    if (!time || line.find("contacts=") == std::string_view::npos) return std::nullopt;
    return ReplayFrame{*time, contactsOf(line)};
}

// Structurally valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned lowest = 0x80, highest = 0xBF;  // allowed range of the second byte
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) lowest = 0xA0;
            if (c == 0xED) highest = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) lowest = 0x90;
            if (c == 0xF4) highest = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (b < (k == 1 ? lowest : 0x80) || b > (k == 1 ? highest : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::string bytes = std::move(text).str();
    // A directory opens but reads nothing, and is no script.
    if (bytes.empty() && !in.eof()) return std::nullopt;
    if (!validUtf8(bytes)) return std::nullopt;
    return bytes;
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

int replayMain(const std::string& path, bool scrollable, std::ostream& out) {
    logToFile = false;

    const std::optional<std::string> text = readText(path);
    if (!text) {
        out << "cannot read " << path << '\n';
        return 1;
    }
    const std::vector<ReplayFrame> frames = parseReplayScript(*text);
    if (frames.empty()) {
        out << "no frames in " << path << '\n';
        return 1;
    }
    const double t0 = frames.front().time;
    const double tN = frames.back().time;

    // The desktop's displays when there is a desktop (without one the display list is empty),
    // made-up bounds otherwise.
    ensureGuiApplication();
    QtScheduler scheduler;
    Config config;
    config.returnPointerAfterTouch = false;
    QtDisplays displays;
    DisplayMapper mapper(config, displays);
    if (!mapper.displayID) mapper.useFakeBounds(madeUpBounds);
    EventPoster poster(scheduler);
    poster.dryRun = true;
    poster.setDryRunOutput(out);
    CursorHider cursor(nullptr, true);
    GestureEngine engine(config, mapper, poster, cursor, scheduler);
    engine.dryRun = true;
    engine.scrollableAt = [scrollable](Point) { return scrollable; };

    char duration[64];
    std::snprintf(duration, sizeof duration, "%.2f", tN - t0);
    out << "replaying " << frames.size() << " frames over " << duration << " s (scrollable="
        << (scrollable ? "true" : "false") << ")\n";
    out.flush();

    // Each frame is due at its offset from the first; one that lies before the first is due at
    // once. Frames are handed over in order of due time, equal ones in file order.
    auto dueOffset = [&](const ReplayFrame& f) { return std::max(f.time - t0, 0.0); };
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return dueOffset(frames[a]) < dueOffset(frames[b]); });

    const double start = scheduler.now();
    std::size_t next = 0;
    Timer frameTimer;
    std::function<void()> deliver = [&] {
        while (next < order.size() && start + dueOffset(frames[order[next]]) <= scheduler.now()) {
            engine.handle(frames[order[next]].contacts);
            ++next;
        }
        if (next < order.size()) {
            frameTimer = scheduler.after(start + dueOffset(frames[order[next]]) - scheduler.now(), deliver);
        }
    };
    frameTimer = scheduler.after(0, deliver);

    // The end comes 2.5 s after the last frame, or after the latest one when the script's times
    // go back, so that no frame is left unplayed.
    const double last = std::max(tN - t0, dueOffset(frames[order.back()]));
    const Timer endTimer = scheduler.after(last + tailSeconds, [&] {
        out << "replay done\n";
        out.flush();
        EventLoop::quit(0);
    });
    return EventLoop::run();
}

void runReplay(const std::string& path, bool scrollable) {
    const int status = replayMain(path, scrollable, std::cout);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
