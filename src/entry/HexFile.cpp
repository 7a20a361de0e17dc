#include "entry/HexFile.h"

#include "hid/TextNotation.h"
#include "settings/Files.h"

namespace quorvia {

std::optional<std::vector<std::uint8_t>> loadHex(const std::string& path, std::ostream& out) {
    // A descriptor holds at most 4096 bytes; a megabyte of text is far more than any spelling of it.
    const FileContents text = readTextFile(path, mebibyte);
    if (!text) {
        out << cannotReadLine(path, text.error) << '\n';
        return std::nullopt;
    }
    return hexBytes(text.bytes);
}

}  // namespace quorvia
