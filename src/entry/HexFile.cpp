#include "entry/HexFile.h"

#include "hid/HexText.h"
#include "settings/Files.h"

namespace quorvia {

std::optional<std::vector<std::uint8_t>> loadHex(const std::string& path, std::ostream& out) {
    std::optional<std::string> text = readTextFile(path);
    if (!text) {
        out << "cannot read " << path << '\n';
        return std::nullopt;
    }
    return hexBytes(*text);
}

}  // namespace quorvia
