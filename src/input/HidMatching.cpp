#include "input/HidMatching.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quorvia {

namespace {

// Short-item types and the tags this scan needs.
constexpr int typeMain = 0;
constexpr int typeGlobal = 1;
constexpr int typeLocal = 2;
constexpr int tagCollection = 0xA;
constexpr int tagEndCollection = 0xC;
constexpr int tagUsagePage = 0x0;
constexpr int tagPush = 0xA;
constexpr int tagPop = 0xB;
constexpr int tagUsage = 0x0;
constexpr std::uint32_t applicationCollection = 0x01;
constexpr std::uint8_t longItemPrefix = 0xFE;
constexpr std::size_t maxPushes = 32;

}  // namespace

std::vector<HidUsagePair> applicationCollections(std::span<const std::uint8_t> descriptor) {
    std::vector<HidUsagePair> found;
    std::uint32_t usagePage = 0;
    std::array<std::uint32_t, maxPushes> pushed{};
    std::size_t pushes = 0;
    bool haveFirstUsage = false;
    std::uint32_t firstUsage = 0;  // extended (page << 16 | id) when 4 bytes long
    bool firstUsageExtended = false;
    int depth = 0;

    std::size_t i = 0;
    while (i < descriptor.size()) {
        const std::uint8_t prefix = descriptor[i];
        if (prefix == longItemPrefix) {
            if (i + 2 >= descriptor.size()) break;
            i += 3 + descriptor[i + 1];
            continue;
        }
        static constexpr std::size_t sizes[4] = {0, 1, 2, 4};
        const std::size_t size = sizes[prefix & 0x3];
        if (i + 1 + size > descriptor.size()) break;
        std::uint32_t data = 0;
        for (std::size_t b = 0; b < size; ++b) data |= static_cast<std::uint32_t>(descriptor[i + 1 + b]) << (8 * b);
        const int type = (prefix >> 2) & 0x3;
        const int tag = prefix >> 4;
        i += 1 + size;

        if (type == typeGlobal) {
            if (tag == tagUsagePage) {
                usagePage = data;
            } else if (tag == tagPush) {
                if (pushes == maxPushes) break;
                pushed[pushes++] = usagePage;
            } else if (tag == tagPop) {
                if (pushes == 0) break;
                usagePage = pushed[--pushes];
            }
        } else if (type == typeLocal) {
            if (tag == tagUsage && !haveFirstUsage) {
                haveFirstUsage = true;
                firstUsage = data;
                firstUsageExtended = size == 4;
            }
        } else if (type == typeMain) {
            if (tag == tagCollection) {
                if (depth == 0 && data == applicationCollection) {
                    HidUsagePair pair;
                    if (haveFirstUsage) {
                        const std::uint32_t page = firstUsageExtended ? firstUsage >> 16 : usagePage;
                        pair = {static_cast<int>(page & 0xFFFF), static_cast<int>(firstUsage & 0xFFFF)};
                    } else {
                        pair = {static_cast<int>(usagePage & 0xFFFF), 0};
                    }
                    found.push_back(pair);
                }
                ++depth;
            } else if (tag == tagEndCollection) {
                if (depth > 0) --depth;
            }
            // Every main item ends the local items that went with it.
            haveFirstUsage = false;
            firstUsageExtended = false;
        }
    }
    return found;
}

}  // namespace quorvia
