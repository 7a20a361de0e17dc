// A umockdev testbed of hidraw touch screens for the Linux HID tests.
//
// The testbed only works in a process started with umockdev's preload library, so each test that
// uses it starts with QUORVIA_IN_TESTBED(): in the ordinary test process that runs the same test
// again in a child process under umockdev-wrapper and reports its result; in the child it goes on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hid/TouchLayout.h"

namespace quorvia::testing {

// True in the child process that runs a test under the preload library.
bool inTestbedProcess();
// Runs the current test in a child process under umockdev-wrapper and checks its exit status;
// skips when the testbed is not available.
void runCurrentTestInTestbed();

#define QUORVIA_IN_TESTBED()                                      \
    do {                                                          \
        if (!::quorvia::testing::inTestbedProcess()) {            \
            ::quorvia::testing::runCurrentTestInTestbed();        \
            return;                                               \
        }                                                         \
    } while (false)

// A touch screen to put into the testbed: a HID device with a hidraw node and event nodes.
struct FakeTouchScreen {
    std::optional<std::string> name = "Fake Panel";             // HID_NAME
    std::optional<std::string> hidID = "0003:000004E7:00000022";  // HID_ID
    std::vector<std::uint8_t> descriptor;                        // report_descriptor
    int eventNodes = 1;     // of touch screen collections
    int keyboardNodes = 0;  // of keyboard collections on the same HID device
    bool node = true;  // false: udev names a /dev node that does not exist
};

// Where the testbed put a touch screen.
struct FakeDevice {
    std::string hidSyspath;
    std::string hidrawSyspath;
    std::string devnode;
    std::vector<std::string> eventNodes;
    std::vector<std::string> keyboardNodes;
};

// What an ioctl handler saw: the request and the bytes it pointed to (or the value passed).
struct SeenIoctl {
    unsigned long request = 0;
    std::vector<std::uint8_t> bytes;
    unsigned long value = 0;
};

class Testbed {
public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    // Adds the device; udev announces it at once ("add").
    FakeDevice add(const FakeTouchScreen& screen);
    // Announces the device again, as udev may.
    void announceAgain(const FakeDevice& device);
    // Unplugs the device: "remove" from udev, and the device leaves the testbed.
    void remove(const FakeDevice& device);
    // The device sends one input report.
    void send(const FakeDevice& device, const std::vector<std::uint8_t>& report);
    // The device end of the node goes away: reading it then ends.
    void hangUp(const FakeDevice& device);

    // Answers every ioctl on the node with `result` (with errno `error` when negative) and
    // records it. The node can then no longer be read.
    void handleIoctls(const std::string& devnode, int result = 0, int error = 0);
    std::vector<SeenIoctl> ioctls(const std::string& devnode) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A report of the layout with the given contacts down, values raw in device units.
// Each contact is {identifier, x, y}.
inline std::vector<std::uint8_t> reportFor(const TouchLayout& layout,
                                           const std::vector<std::array<std::int64_t, 3>>& down) {
    std::int64_t bits = 0;
    auto reach = [&bits](const std::optional<HIDField>& f) {
        if (f) bits = std::max<std::int64_t>(bits, f->bitOffset + f->bitSize);
    };
    for (const TouchLayout::Slot& s : layout.slots) {
        reach(s.tip), reach(s.inRange), reach(s.confidence), reach(s.contactID), reach(s.x), reach(s.y);
    }
    reach(layout.contactCount);
    std::vector<std::uint8_t> data(static_cast<std::size_t>((bits + 7) / 8), 0);
    auto put = [&data](const std::optional<HIDField>& f, std::int64_t value) {
        if (!f) return;
        for (int b = 0; b < f->bitSize; ++b) {
            if ((value >> b) & 1) {
                const std::int64_t bit = f->bitOffset + b;
                data[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
    };
    for (std::size_t i = 0; i < down.size() && i < layout.slots.size(); ++i) {
        const TouchLayout::Slot& s = layout.slots[i];
        put(s.tip, 1);
        put(s.inRange, 1);
        put(s.confidence, 1);
        put(s.contactID, down[i][0]);
        put(s.x, down[i][1]);
        put(s.y, down[i][2]);
    }
    put(layout.contactCount, static_cast<std::int64_t>(down.size()));
    if (layout.usesReportIDs) data.insert(data.begin(), layout.reportID);
    return data;
}

}  // namespace quorvia::testing
