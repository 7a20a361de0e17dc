#include "entry/DecodeTool.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "entry/HexFile.h"
#include "hid/HIDDescriptor.h"
#include "hid/HexText.h"
#include "hid/TouchLayout.h"

namespace quorvia {

std::string contactText(const Contact& contact) {
    return "#" + std::to_string(contact.id) + "(" + std::to_string(contact.x) + "," + std::to_string(contact.y) + ")";
}

std::string frameText(FrameView frame) {
    std::string text = "frame contacts=" + std::to_string(frame.size()) + " ";
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i > 0) text += ' ';
        text += contactText(frame[i]);
    }
    return text;
}

void decodeReportLines(TouchDecoder& decoder, std::string_view reports, std::ostream& out) {
    std::size_t start = 0;
    while (start < reports.size()) {
        std::size_t end = reports.find('\n', start);
        if (end == std::string_view::npos) end = reports.size();
        const std::string_view line = reports.substr(start, end - start);
        start = end + 1;

        if (line.empty() || line.front() == '#') continue;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::vector<std::uint8_t> report = hexBytes(line);
        if (std::optional<FrameView> frame = decoder.decode(report)) {
            out << frameText(*frame) << '\n';
        } else {
            out << "partial\n";
        }
    }
}

int decodeMain(const std::string& descriptorPath, const std::string& reportsPath, std::ostream& out) {
    auto bytes = loadHex(descriptorPath, out);
    if (!bytes) return 1;
    std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(*bytes));
    if (!layout) {
        out << "no touch screen report\n";
        return 1;
    }
    TouchDecoder decoder(*layout);
    decodeReportLines(decoder, readTextFile(reportsPath).value_or(std::string()), out);
    return 0;
}

void runDecode(const std::string& descriptorPath, const std::string& reportsPath) {
    const int status = decodeMain(descriptorPath, reportsPath, std::cout);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
