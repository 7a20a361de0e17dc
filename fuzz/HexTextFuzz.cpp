// Fuzz target for the text the program reads besides descriptors: hexadecimal descriptor and
// report files, and allow-list entries ("VVVV" or "VVVV:PPPP"). The input is split into lines;
// each line is read as hex text and as an allow-list entry, and no line outside the entry grammar
// may ever widen what the list allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hid/TextNotation.h"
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

// The entry grammar read plainly: optional white space, 1 to 4 hex digits, optionally ':' and
// 1 to 4 more, optional white space; nothing else.
bool wellFormed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::size_t i = 0;
    while (i < text.size() && space(text[i])) ++i;
    std::size_t end = text.size();
    while (end > i && space(text[end - 1])) --end;
    for (int group = 0; group < 2; ++group) {
        std::size_t digits = 0;
        for (; i < end && hex(text[i]); ++i) ++digits;
        if (digits < 1 || digits > 4) return false;
        if (i == end) return true;
        if (group == 1 || text[i] != ':') return false;
        ++i;
    }
    return false;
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
    namespace Brand = quorvia::Brand;
    const Brand::AllowList list = Brand::parseDevices(lines);
    check(list.entries.size() + list.malformed.size() == lines.size());
    check(list.restricted() == !lines.empty());
    for (const std::string& line : lines) check(Brand::parseDevice(line).has_value() == wellFormed(line));

    // A device made of the first bytes, checked against the list and against each entry.
    const int vendor = size >= 2 ? bytes[0] | bytes[1] << 8 : 0;
    const int product = size >= 4 ? bytes[2] | bytes[3] << 8 : 0;
    const bool allowed = Brand::allows(list, vendor, product);
    bool matched = !list.restricted();
    for (const Brand::DeviceEntry& entry : list.entries) {
        check(entry.vendor >= 0 && entry.vendor <= 0xFFFF);
        check(!entry.product || (*entry.product >= 0 && *entry.product <= 0xFFFF));
        // An entry reads back from the way the device manager logs it.
        const std::string logged = Brand::describe(entry);
        check(Brand::parseDevice(entry.product ? logged : logged.substr(0, logged.size() - 2)) == entry);
        matched = matched || Brand::allows(Brand::AllowList{{entry}, {}}, vendor, product);
    }
    check(allowed == matched);

    // Malformed strings never widen a list. Built up one string at a time, a list's answer never
    // turns from "no" to "yes" when a malformed string joins it; a list of only malformed strings
    // allows nothing. (The first lines only, to keep each run short.)
    constexpr std::size_t stepsChecked = 64;
    Brand::AllowList growing;
    Brand::AllowList onlyMalformed;
    for (std::size_t i = 0; i < lines.size() && i < stepsChecked; ++i) {
        const bool before = Brand::allows(growing, vendor, product);
        const std::optional<Brand::DeviceEntry> entry = Brand::parseDevice(lines[i]);
        if (entry) {
            growing.entries.push_back(*entry);
        } else {
            growing.malformed.push_back(lines[i]);
            onlyMalformed.malformed.push_back(lines[i]);
            check(!Brand::allows(growing, vendor, product) || before);
            check(!Brand::allows(onlyMalformed, vendor, product));
        }
    }
    if (lines.size() <= stepsChecked) check(growing == list);
    // The widened spellings of a line ("0x" prefix, trailing colon) are malformed, never entries.
    for (const std::string& widened : {"0x" + lines.front(), lines.front() + ":"}) {
        check(!Brand::parseDevice(widened));
        std::vector<std::string> more = lines;
        more.push_back(widened);
        check(!Brand::allows(Brand::parseDevices(more), vendor, product) || allowed);
    }
    return 0;
}
