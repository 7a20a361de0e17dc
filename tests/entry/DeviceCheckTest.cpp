/*
 * Checks the answer to whether a device spec is permitted by an allow list, first by calling
 * checkDevice with lists made here, then by running the executable against the list built into it.
 * Both must give the same words, and a refusal is an ordinary answer, not an error status.
 */
#include <gtest/gtest.h>

#include "entry/DeviceCheck.h"
#include "entry/EntryTestSupport.h"

namespace quorvia {
namespace {

TEST(DeviceCheckTest, AnswersForASpecAgainstAList) {
    // An empty list restricts nothing, so it allows a well-formed spec.
    const Brand::AllowList none;
    const Brand::AllowList exact{{{0x04E7, 0x0020}}, {}};
    const Brand::AllowList vendor{{{0x04E7, std::nullopt}}, {}};
    // The "0x" prefix makes this entry malformed. The parsed list must still refuse 04e7:0020
    // instead of behaving like the empty list, which would allow it.
    const Brand::AllowList onlyMalformed = Brand::parseDevices({"0x04e7:0x0020"});
    struct Row {
        const char* spec;
        const Brand::AllowList* list;
        const char* answer;
    } rows[] = {
        {"04e7:0020", &none, "allowed"},
        {"04E7:0020", &exact, "allowed"},
        {" 04e7:0020 ", &exact, "allowed"},
        {"04e7:0021", &exact, "not allowed"},
        {"04e7", &exact, "not allowed"},       // an open product asks as -1
        {"04e7:0021", &vendor, "allowed"},
        {"04e7", &vendor, "allowed"},
        {"04e8:0020", &vendor, "not allowed"},
        {"04e7:0020", &onlyMalformed, "not allowed"},
        // A malformed SPEC asks for nothing, whatever the list.
        {"zz:0020", &none, "not allowed"},
        {"", &none, "not allowed"},
        {"0x04e7:0x0020", &none, "not allowed"},
        {"04e7:0x0020", &vendor, "not allowed"},
        {"04E7-0020", &vendor, "not allowed"},
        {"04e7/0020", &vendor, "not allowed"},
        {"04e7:zz", &vendor, "not allowed"},
        {"04e7:", &vendor, "not allowed"},
        {":0020", &vendor, "not allowed"},
        {"04e7:0020:0001", &exact, "not allowed"},
        {"-1", &none, "not allowed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spec);
        EXPECT_EQ(checkDevice(row.spec, *row.list), row.answer);
    }
}

TEST(DeviceCheckTest, ExecutableAnswersWithTheBuildListAndStatus0) {
    // The built-in list can differ between builds, so the expected answer is computed with
    // checkDevice. Malformed specs such as "zz" also end with status 0 and leave standard error
    // empty.
    for (const char* spec : {"04e7:0020", "04e7", "zz", "-1", "0x04e7:0x0020"}) {
        SCOPED_TRACE(spec);
        testing::RunResult r = testing::runQuorvia({"--check-device", spec});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(checkDevice(spec, Brand::allowedDevices())) + "\n");
        EXPECT_EQ(r.err, "");
    }
    // Fixed answers can be expected only when the build has no restriction; a restricted build may
    // refuse 04e7:0020.
    if (!Brand::allowedDevices().restricted()) {
        EXPECT_EQ(testing::runQuorvia({"--check-device", "04e7:0020"}).out, "allowed\n");
        EXPECT_EQ(testing::runQuorvia({"--check-device", "04e7:0x0020"}).out, "not allowed\n");
    }
}

}  // namespace
}  // namespace quorvia
