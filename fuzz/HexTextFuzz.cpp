// Fuzz target for the text the program reads besides descriptors: hexadecimal descriptor and
// report files, and allow-list entries ("VVVV" or "VVVV:PPPP"). The input is split into lines;
// each line is read as hex text and as an allow-list entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hid/HexText.h"
#include "settings/Brand.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::size_t hexDigits(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    check(quorvia::hexBytes(text).size() == hexDigits(text) / 2);

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::vector<quorvia::Brand::DeviceEntry> entries = quorvia::Brand::parseDevices(lines);
    check(entries.size() <= lines.size());

    // A device made of the first bytes, checked against the list and against each entry.
    const int vendor = size >= 2 ? bytes[0] | bytes[1] << 8 : 0;
    const int product = size >= 4 ? bytes[2] | bytes[3] << 8 : 0;
    const bool allowed = quorvia::Brand::allows(entries, vendor, product);
    bool matched = entries.empty();
    for (const quorvia::Brand::DeviceEntry& entry : entries) {
        check(!quorvia::Brand::describe(entry).empty());
        matched = matched || quorvia::Brand::allows({entry}, vendor, product);
    }
    check(allowed == matched);
    return 0;
}
