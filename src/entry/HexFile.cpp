#include "entry/HexFile.h"

#include <cstdio>
#include <memory>

#include "hid/HexText.h"

namespace quorvia {

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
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
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = code << 6 | (b & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::optional<std::string> readTextFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
    // A directory opens but fails on the first read; so do files we may not read.
    if (std::ferror(file.get())) return std::nullopt;
    if (!isValidUtf8(text)) return std::nullopt;
    return text;
}

std::optional<std::vector<std::uint8_t>> loadHex(const std::string& path, std::ostream& out) {
    std::optional<std::string> text = readTextFile(path);
    if (!text) {
        out << "cannot read " << path << '\n';
        return std::nullopt;
    }
    return hexBytes(*text);
}

}  // namespace quorvia
