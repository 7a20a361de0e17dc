#include <gtest/gtest.h>

#include <regex>

#include "BuildInfo.h"
#include "settings/Brand.h"

namespace quorvia {
namespace {

using Brand::DeviceEntry;

TEST(BrandTest, IdentityComesFromTheBuild) {
    const std::string expectedName = QUORVIA_BUILD_NAME[0] != '\0' ? QUORVIA_BUILD_NAME : "Quorvia";
    EXPECT_EQ(Brand::name(), expectedName);
    EXPECT_EQ(Brand::version(), QUORVIA_BUILD_VERSION);
    EXPECT_TRUE(std::regex_match(Brand::version(), std::regex(R"(\d+\.\d+(\.\d+)*)"))) << Brand::version();
    // Reverse-domain: at least two dot-separated parts, no spaces.
    EXPECT_TRUE(std::regex_match(Brand::id(), std::regex(R"([A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)"))) << Brand::id();
    // Computed once: the same object every time.
    EXPECT_EQ(&Brand::name(), &Brand::name());
}

TEST(BrandTest, ParsesAllowListStrings) {
    struct Row {
        const char* text;
        std::vector<DeviceEntry> expected;
    } rows[] = {
        {"04E7:0020", {{0x04E7, 0x0020}}},
        {"04e7:0020", {{0x04E7, 0x0020}}},
        {"04e7", {{0x04E7, std::nullopt}}},
        {"04e7:zz", {{0x04E7, std::nullopt}}},   // a product that is no number is left open
        {"04e7:", {{0x04E7, std::nullopt}}},
        {":0020", {{0x0020, std::nullopt}}},     // the empty piece before the colon is dropped
        {"04e7::0020", {{0x04E7, 0x0020}}},
        {"04e7:0020:0001", {{0x04E7, 0x0020}}},
        {"+1a:-2", {{0x1A, -2}}},
        {"zz:0020", {}},
        {"0x04e7", {}},                          // no prefix is understood
        {"", {}},
        {":", {}},
        {"-", {}},
        {" 04e7", {}},
        {"fffffffff", {}},                       // past the integer range
        {"7fffffff:80000000", {{0x7FFFFFFF, std::nullopt}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Brand::parseDevices({row.text}), row.expected);
    }
    EXPECT_EQ(Brand::parseDevices({"zz", "04e7:0020", "", "0eef"}),
              (std::vector<DeviceEntry>{{0x04E7, 0x0020}, {0x0EEF, std::nullopt}}));
}

TEST(BrandTest, AllowsByVendorAndProduct) {
    const std::vector<DeviceEntry> none;
    const std::vector<DeviceEntry> exact{{0x04E7, 0x0020}};
    const std::vector<DeviceEntry> vendor{{0x04E7, std::nullopt}};
    const std::vector<DeviceEntry> both{{0x0EEF, 0x0001}, {0x04E7, 0x0020}};
    struct Row {
        const char* name;
        const std::vector<DeviceEntry>* list;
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
    };
    for (const Row& row : rows) EXPECT_EQ(Brand::allows(*row.list, row.vendor, row.product), row.allowed) << row.name;
}

TEST(BrandTest, BuildListIsTheCacheVariableSplitAtSemicolons) {
    std::vector<std::string> pieces;
    std::string all = QUORVIA_BUILD_ALLOWED_DEVICES, piece;
    for (char c : all + ";") {
        if (c != ';') {
            piece += c;
        } else if (!piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    EXPECT_EQ(Brand::allowedDevices(), Brand::parseDevices(pieces));
    if (Brand::allowedDevices().empty()) {
        EXPECT_TRUE(Brand::allows(0x1234, 0x5678));
    }
}

TEST(BrandTest, DescribesEntriesForTheLog) {
    EXPECT_EQ(Brand::describe({0x04E7, 0x0020}), "04e7:0020");
    EXPECT_EQ(Brand::describe({0x4E7, std::nullopt}), "04e7:*");
    EXPECT_EQ(Brand::describe({0x1FFFF, 0xABCDE}), "1ffff:abcde");
}

}  // namespace
}  // namespace quorvia
