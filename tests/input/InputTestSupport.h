// Small helpers for the device-manager tests: hand-made descriptors and reports, a log recorder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hid/Contact.h"
#include "hid/TextNotation.h"
#include "settings/Log.h"

namespace quorvia::testing {

// Records every log line while alive, and keeps the log file out of the tests.
class LogRecorder {
public:
    LogRecorder() {
        logToFile = false;
        setLogObserver([this](std::string_view m) { lines.emplace_back(m); });
    }
    ~LogRecorder() { setLogObserver({}); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::size_t count(std::string_view line) const {
        std::size_t n = 0;
        for (const std::string& l : lines) n += l == line ? 1 : 0;
        return n;
    }

    std::vector<std::string> lines;
};

inline std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A touch screen with `fingers` slots and x, y in 0...4095. Its input report (report ID 1, or
// none without report IDs) holds per slot: tip (bit 0 of a byte), contact ID (a byte), x and y
// (16 bits each); then the contact count (a byte). `feature` is added inside the application
// collection after the input report (a device mode field, for example).
inline std::vector<std::uint8_t> touchScreenDescriptor(int fingers = 2, bool reportIDs = true,
                                                       std::string_view feature = "") {
    std::vector<std::uint8_t> d = hexBytes("05 0d 09 04 a1 01") + hexBytes(reportIDs ? "85 01" : "");
    for (int i = 0; i < fingers; ++i) {
        d = d + hexBytes("05 0d 09 22 a1 02"
                         "09 42 15 00 25 01 75 01 95 01 81 02"
                         "75 07 95 01 81 03"
                         "09 51 25 0f 75 08 95 01 81 02"
                         "05 01 09 30 09 31 26 ff 0f 75 10 95 02 81 02"
                         "c0");
    }
    return d + hexBytes("05 0d 09 54 25 0a 75 08 95 01 81 02") + hexBytes(feature) + hexBytes("c0");
}

// A report of touchScreenDescriptor(fingers, true) with these contacts down (the rest lifted).
inline std::vector<std::uint8_t> touchReport(const Frame& down, int fingers = 2) {
    std::vector<std::uint8_t> r{0x01};
    for (int i = 0; i < fingers; ++i) {
        const bool touching = i < static_cast<int>(down.size());
        const Contact c = touching ? down[static_cast<std::size_t>(i)] : Contact{};
        r.push_back(touching ? 1 : 0);
        r.push_back(static_cast<std::uint8_t>(c.id));
        r.push_back(static_cast<std::uint8_t>(c.x & 0xff));
        r.push_back(static_cast<std::uint8_t>(c.x >> 8));
        r.push_back(static_cast<std::uint8_t>(c.y & 0xff));
        r.push_back(static_cast<std::uint8_t>(c.y >> 8));
    }
    r.push_back(static_cast<std::uint8_t>(down.size()));
    return r;
}

}  // namespace quorvia::testing
