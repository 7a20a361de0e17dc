#include "hid/TextNotation.h"

#include <array>
#include <charconv>

namespace quorvia {

namespace {

constexpr std::int8_t notHex = -1;

// The value of each character as a hex digit, or notHex: one load per character.
constexpr std::array<std::int8_t, 256> hexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(notHex);
    for (int c = '0'; c <= '9'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return values;
}();

// What each character is to a report line: a hex digit's value, or one of these.
constexpr std::int8_t blankChar = 16;  // space or tab
constexpr std::int8_t textChar = 17;   // a letter that no hex text holds: the line is text
constexpr std::int8_t otherChar = 18;  // separators, x, anything else: skipped

constexpr std::array<std::int8_t, 256> reportClasses = [] {
    std::array<std::int8_t, 256> classes{};
    for (std::size_t c = 0; c < classes.size(); ++c) {
        classes[c] = hexValues[c] != notHex ? hexValues[c] : otherChar;
    }
    for (int c = 'g'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = textChar;
    for (int c = 'G'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = textChar;
    classes['x'] = classes['X'] = otherChar;
    classes[' '] = classes['\t'] = blankChar;
    return classes;
}();

// What a character says of its line: text, or anything but a space or tab.
constexpr unsigned isText = 1;
constexpr unsigned isNotBlank = 2;

constexpr std::array<std::uint8_t, 256> reportFlags = [] {
    std::array<std::uint8_t, 256> flags{};
    for (std::size_t c = 0; c < flags.size(); ++c) {
        flags[c] = static_cast<std::uint8_t>((reportClasses[c] == textChar ? isText : 0) |
                                             (reportClasses[c] != blankChar ? isNotBlank : 0));
    }
    return flags;
}();

void appendNumber(std::string& text, std::int64_t value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, static_cast<std::size_t>(end - digits));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "\d+" at text[i] into value; `fits` turns false when the digits overflow 64 bits.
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

}  // namespace

std::optional<std::span<const std::uint8_t>> readReportLine(std::string_view line, std::vector<std::uint8_t>& scratch) {
    if (line.empty() || line.front() == '#') return std::nullopt;
    // Two loops without unpredictable branches: the first classifies every character, writing
    // each hex digit's value (the slot past the last digit is scratch); the second pairs them.
    // Capture files run to millions of lines.
    if (scratch.size() < line.size() + 1) scratch.resize(line.size() + 1);
    std::uint8_t* digits = scratch.data();
    std::size_t count = 0;
    unsigned flags = 0;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        const std::int8_t kind = reportClasses[u];
        digits[count] = static_cast<std::uint8_t>(kind);
        count += kind < blankChar ? 1 : 0;
        flags |= reportFlags[u];
    }
    if ((flags & isText) != 0 || (flags & isNotBlank) == 0) return std::nullopt;
    // Pairs in place: byte k reads digits 2k and 2k+1, both at or after k.
    const std::size_t pairs = count / 2;
    for (std::size_t k = 0; k < pairs; ++k) {
        digits[k] = static_cast<std::uint8_t>(digits[2 * k] << 4 | digits[2 * k + 1]);
    }
    return std::span<const std::uint8_t>(digits, pairs);
}

std::vector<std::uint8_t> hexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    int high = notHex;
    for (char c : text) {
        const int digit = hexValues[static_cast<unsigned char>(c)];
        if (digit == notHex) continue;
        if (high == notHex) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = notHex;
        }
    }
    return bytes;
}

void appendHex(std::string& text, std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
}

void appendContact(std::string& text, const Contact& contact) {
    text += '#';
    appendNumber(text, contact.id);
    text += '(';
    appendNumber(text, contact.x);
    text += ',';
    appendNumber(text, contact.y);
    text += ')';
}

std::string contactText(const Contact& contact) {
    std::string text;
    appendContact(text, contact);
    return text;
}

void appendFrame(std::string& text, FrameView frame) {
    text += "frame contacts=";
    appendNumber(text, static_cast<std::int64_t>(frame.size()));
    text += ' ';
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i > 0) text += ' ';
        appendContact(text, frame[i]);
    }
}

std::string frameText(FrameView frame) {
    std::string text;
    appendFrame(text, frame);
    return text;
}

Frame contactsIn(std::string_view text) {
    Frame contacts;
    std::size_t from = 0;
    while ((from = text.find('#', from)) != std::string_view::npos) {
        std::size_t i = from + 1;
        Contact c;
        bool fits = true;
        const bool matched = readDigits(text, i, c.id, fits) && expect(text, i, '(') && readDigits(text, i, c.x, fits) &&
                             expect(text, i, ',') && readDigits(text, i, c.y, fits) && expect(text, i, ')');
        if (!matched) {
            ++from;
            continue;
        }
        if (fits) contacts.push_back(c);
        from = i;
    }
    return contacts;
}

}  // namespace quorvia
