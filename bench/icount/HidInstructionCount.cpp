// Repeats one HID operation N times so that an instruction counter (callgrind) can derive the
// cost of a single one from two runs with different N:
//   quorvia_hid_icount parse|decode|hybrid N
// Prints a checksum so that the work cannot be optimised away.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../HidBenchData.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"

using namespace quorvia;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s parse|decode|hybrid N\n", argv[0]);
        return 2;
    }
    const long n = std::atol(argv[2]);
    std::size_t checksum = 0;
    if (std::strcmp(argv[1], "parse") == 0) {
        const std::vector<std::uint8_t> bytes = bench::fixtureBytes(bench::touch10);
        for (long k = 0; k < n; ++k) {
            HIDDescriptor descriptor(bytes);
            checksum += descriptor.fields.size();
        }
    } else if (std::strcmp(argv[1], "decode") == 0 || std::strcmp(argv[1], "hybrid") == 0) {
        const bool hybrid = argv[1][0] == 'h';
        const TouchLayout layout =
            TouchLayout::from(HIDDescriptor(bench::fixtureBytes(hybrid ? bench::hybridFixture : bench::touch10)))
                .value();
        std::vector<std::vector<std::uint8_t>> reports;
        if (hybrid) {
            reports = {bench::touchingReport(layout, 7), bench::touchingReport(layout, 0, 5)};
        } else {
            reports = {bench::touchingReport(layout, 10)};
        }
        TouchDecoder decoder(layout);
        for (long k = 0; k < n; ++k) {
            for (const std::vector<std::uint8_t>& report : reports) {
                if (std::optional<FrameView> frame = decoder.decode(report)) checksum += frame->size();
            }
        }
    } else {
        std::fprintf(stderr, "unknown operation %s\n", argv[1]);
        return 2;
    }
    std::printf("%zu\n", checksum);
    return 0;
}
