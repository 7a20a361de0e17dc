#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestData.h"

namespace quorvia {
namespace {

std::vector<std::string> rules() {
    std::istringstream text(testing::readFile(testing::dataPath("../../data/70-quorvia-touchscreen.rules")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

TEST(UdevRulesTest, SeatUserGetsTouchScreenNodesThroughUaccessOnly) {
    const std::vector<std::string> lines = rules();
    ASSERT_FALSE(lines.empty());
    bool hidraw = false;
    bool events = false;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_NE(line.find("TAG+=\"uaccess\""), std::string::npos);
        // No mode, owner or group: nothing is opened to other users.
        EXPECT_EQ(line.find("MODE"), std::string::npos);
        EXPECT_EQ(line.find("GROUP"), std::string::npos);
        EXPECT_EQ(line.find("OWNER"), std::string::npos);
        hidraw |= line.find("SUBSYSTEM==\"hidraw\"") != std::string::npos;
        events |= line.find("ENV{ID_INPUT_TOUCHSCREEN}==\"1\"") != std::string::npos;
    }
    EXPECT_TRUE(hidraw);
    EXPECT_TRUE(events);
}

}  // namespace
}  // namespace quorvia
