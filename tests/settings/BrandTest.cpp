/*
 * Checks how a build's device allow list is parsed, matched and printed, and that the program's
 * name, version and id have a usable form. A text goes through parseDevice, parseDevices sorts the
 * results into the entries and the malformed texts of an AllowList, and allows matches a vendor
 * and product against that list. One rule ties these tests together: malformed text still makes a
 * list restricted, so a typo never opens the program to all devices. Expected build values are
 * taken from the QUORVIA_BUILD macros, so they follow the configuration.
 */
#include <gtest/gtest.h>

#include <regex>

#include "BuildInfo.h"
#include "settings/Brand.h"

namespace quorvia {
namespace {

using Brand::DeviceEntry;

TEST(BrandTest, IdentityComesFromTheBuild) {
    // A build configured with an empty name falls back to the built-in one, so both outcomes must
    // be accepted here.
    const std::string expectedName = QUORVIA_BUILD_NAME[0] != '\0' ? QUORVIA_BUILD_NAME : "Quorvia";
    EXPECT_EQ(Brand::name(), expectedName);
    EXPECT_EQ(Brand::version(), QUORVIA_BUILD_VERSION);
    EXPECT_TRUE(std::regex_match(Brand::version(), std::regex(R"(\d+\.\d+(\.\d+)*)"))) << Brand::version();
    // Reverse-domain: at least two dot-separated parts, no spaces.
    EXPECT_TRUE(std::regex_match(Brand::id(), std::regex(R"([A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)"))) << Brand::id();
    // Computed once: the same object every time.
    EXPECT_EQ(&Brand::name(), &Brand::name());
}

TEST(BrandTest, ParsesExactlyVendorOrVendorColonProduct) {
    struct Row {
        const char* text;
        std::optional<DeviceEntry> expected;  // nothing: malformed
    } rows[] = {
        {"04E7:0020", DeviceEntry{0x04E7, 0x0020}},
        {"04e7:0020", DeviceEntry{0x04E7, 0x0020}},
        {"04e7", DeviceEntry{0x04E7, std::nullopt}},
        {"4e7:20", DeviceEntry{0x04E7, 0x0020}},
        {"0:0", DeviceEntry{0, 0}},
        {"ffff:FFFF", DeviceEntry{0xFFFF, 0xFFFF}},
        {" 04e7:0020\t", DeviceEntry{0x04E7, 0x0020}},  // surrounding white space is ignored
        // Each of these once parsed to something wider than meant, or to nothing at all.
        {"0x04e7:0x0022", std::nullopt},
        {"04e7:0x0022", std::nullopt},
        {"0x04e7", std::nullopt},
        {"04E7-0022", std::nullopt},
        {"04e7/0022", std::nullopt},
        {"04e7 0022", std::nullopt},
        {"04e7:zz", std::nullopt},
        {"04e7:", std::nullopt},
        {":0020", std::nullopt},
        {"04e7::0020", std::nullopt},
        {"04e7:0020:0001", std::nullopt},
        {"+1a:-2", std::nullopt},
        {"-1", std::nullopt},
        {"04e71", std::nullopt},                  // five digits: past 16 bits
        {"04e7:00201", std::nullopt},
        {"zz:0020", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {":", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Brand::parseDevice(row.text), row.expected);
        // The same text goes through the list parser too, which must agree with parseDevice and
        // must not lose a refused text.
        const Brand::AllowList list = Brand::parseDevices({row.text});
        EXPECT_TRUE(list.restricted());
        if (row.expected) {
            // The first braces hold the parsed entries, the second the malformed texts as they
            // were written.
            EXPECT_EQ(list, (Brand::AllowList{{*row.expected}, {}}));
        } else {
            EXPECT_EQ(list, (Brand::AllowList{{}, {row.text}}));
        }
    }
    // Good and bad texts keep their own order, and an empty text counts as malformed.
    EXPECT_EQ(Brand::parseDevices({"zz", "04e7:0020", "", "0eef"}),
              (Brand::AllowList{{{0x04E7, 0x0020}, {0x0EEF, std::nullopt}}, {"zz", ""}}));
    // No texts at all means no restriction, unlike a list that holds nothing but malformed texts.
    EXPECT_FALSE(Brand::parseDevices({}).restricted());
}

TEST(BrandTest, AllowsByVendorAndProduct) {
    const Brand::AllowList none;
    const Brand::AllowList exact{{{0x04E7, 0x0020}}, {}};
    const Brand::AllowList vendor{{{0x04E7, std::nullopt}}, {}};
    const Brand::AllowList both{{{0x0EEF, 0x0001}, {0x04E7, 0x0020}}, {}};
    const Brand::AllowList exactAndMalformed = Brand::parseDevices({"04e7:0020", "0x04e7", "04e7:0x0022"});
    const Brand::AllowList onlyMalformed = Brand::parseDevices({"0x04e7:0x0022", "04E7-0022", "04e7/0022"});
    struct Row {
        const char* name;
        const Brand::AllowList* list;
        // A product of -1 asks about the vendor without a definite product: an entry for 04e7:0020
        // refuses it, an entry for the whole vendor 04e7 accepts it.
        int vendor, product;
        bool allowed;
    } rows[] = {
        {"emptyAllowsAll", &none, 0x1234, 0x5678, true},
        {"exactMatch", &exact, 0x04E7, 0x0020, true},
        {"otherProduct", &exact, 0x04E7, 0x0021, false},
        {"openProductAsked", &exact, 0x04E7, -1, false},
        {"otherVendor", &exact, 0x04E8, 0x0020, false},
        {"anyProductOfVendor", &vendor, 0x04E7, 0x0021, true},
        {"anyProductEvenOpen", &vendor, 0x04E7, -1, true},
        {"secondEntry", &both, 0x04E7, 0x0020, true},
        {"productOfOtherEntry", &both, 0x04E7, 0x0001, false},
        {"malformedBesideAnEntryAddsNothing", &exactAndMalformed, 0x04E7, 0x0022, false},
        {"malformedBesideAnEntryKeepsTheEntry", &exactAndMalformed, 0x04E7, 0x0020, true},
        {"onlyMalformedAllowsNothing", &onlyMalformed, 0x04E7, 0x0022, false},
        {"onlyMalformedAllowsNoOtherDevice", &onlyMalformed, 0x1234, 0x5678, false},
    };
    for (const Row& row : rows) EXPECT_EQ(Brand::allows(*row.list, row.vendor, row.product), row.allowed) << row.name;
}

TEST(BrandTest, BuildListIsTheCacheVariableSplitAtSemicolons) {
    std::vector<std::string> pieces;
    std::string all = QUORVIA_BUILD_ALLOWED_DEVICES, piece;
    // The added semicolon ends the last piece, so it needs no handling after the loop: "a;b" is
    // walked as "a;b;" and gives a and b.
    for (char c : all + ";") {
        if (c != ';') {
            // Empty pieces are dropped, as from "a;;b", because parseDevices would report them as
            // malformed.
            piece += c;
        } else if (!piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    EXPECT_EQ(Brand::allowedDevices(), Brand::parseDevices(pieces));
    // The build refuses a malformed list when it is configured.
    EXPECT_TRUE(Brand::allowedDevices().malformed.empty());
    // The short form of allows goes by the build's own list, so an arbitrary device can be
    // expected to pass only when that list is unrestricted.
    if (!Brand::allowedDevices().restricted()) {
        EXPECT_TRUE(Brand::allows(0x1234, 0x5678));
    }
}

TEST(BrandTest, DescribesEntriesForTheLog) {
    EXPECT_EQ(Brand::describe({0x04E7, 0x0020}), "04e7:0020");
    EXPECT_EQ(Brand::describe({0x4E7, std::nullopt}), "04e7:*");
    // Four digits are a minimum width: 4E7 is padded to 04e7, while wider values are printed whole
    // and not cut to 16 bits.
    EXPECT_EQ(Brand::describe({0x1FFFF, 0xABCDE}), "1ffff:abcde");
}

}  // namespace
}  // namespace quorvia
