#include "input/HidMatching.h"

#include <algorithm>

#include "hid/HIDGlobalStack.h"
#include "hid/HIDItemReader.h"

namespace quorvia {

namespace {

// The Collection item's type for a whole device function.
constexpr std::uint32_t applicationCollection = 0x01;

// The only global item that matching needs.
struct Globals {
    std::uint32_t usagePage;
};

}  // namespace

std::vector<HidUsagePair> applicationCollections(std::span<const std::uint8_t> descriptor) {
    std::vector<HidUsagePair> found;
    Globals globals{};
    HIDGlobalStack<Globals> saved;
    // The first Usage since the last main item; a short one gets its page at the Collection.
    HIDItem firstUsage;
    bool hasFirstUsage = false;
    int depth = 0;

    HIDItemReader reader(descriptor);
    HIDItem item;
    while (reader.next(item)) {
        switch (item.kind()) {
            case hidItemKind(HIDGlobalTag::usagePage):
                globals.usagePage = item.data;
                break;
            case hidItemKind(HIDGlobalTag::push):
                if (!saved.push(globals)) return found;
                break;
            case hidItemKind(HIDGlobalTag::pop):
                saved.pop(globals);
                break;
            case hidItemKind(HIDLocalTag::usage):
                if (!hasFirstUsage) firstUsage = item;
                hasFirstUsage = true;
                break;
            case hidItemKind(HIDMainTag::collection):
                if (depth == 0 && item.data == applicationCollection) {
                    // A short usage takes the page in force here, at the main item.
                    const std::uint32_t usage =
                        hasFirstUsage ? firstUsage.extendedUsage(globals.usagePage) : globals.usagePage << 16;
                    found.push_back({static_cast<int>(usage >> 16), static_cast<int>(usage & 0xFFFF)});
                }
                ++depth;
                hasFirstUsage = false;
                break;
            case hidItemKind(HIDMainTag::endCollection):
                if (depth > 0) --depth;
                hasFirstUsage = false;
                break;
            case hidItemKind(HIDMainTag::input):
            case hidItemKind(HIDMainTag::output):
            case hidItemKind(HIDMainTag::feature):
                hasFirstUsage = false;
                break;
            default:
                break;  // a reserved main item leaves the local items alone, as in the parser
        }
    }
    return found;
}

}  // namespace quorvia
