// Steady touching allocates nothing: each frame of a drag, a two-finger scroll and a four-finger
// gesture is handled without a single heap allocation once the gesture is under way.
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "support/AllocationCounter.h"

namespace quorvia::testing {
namespace {

struct Case {
    const char* name;
    Workload workload;
    GestureEngine::State state;
};

class SteadyTouching : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyTouching, AllocatesNothingPerFrame) {
    const long atStart = heapAllocations.load();
    EngineRig rig(GetParam().workload);
    ASSERT_GT(heapAllocations.load(), atStart) << "the counter must see the set-up's allocations";
    // Two sweeps to get the gesture going and every list to its working size.
    for (int i = 0; i < 2 * EngineRig::period; ++i) rig.step();
    ASSERT_EQ(rig.engine().state(), GetParam().state);
    const std::size_t posted = rig.output().posted;

    const long before = heapAllocations.load();
    for (int i = 0; i < 4 * EngineRig::period; ++i) rig.step();
    EXPECT_EQ(heapAllocations.load() - before, 0);

    EXPECT_EQ(rig.engine().state(), GetParam().state);
    if (GetParam().workload != Workload::fourFingers) {
        EXPECT_GT(rig.output().posted, posted);
    }
}

INSTANTIATE_TEST_SUITE_P(Workloads, SteadyTouching,
                         ::testing::Values(Case{"OneFingerDrag", Workload::oneFingerDrag, GestureEngine::State::dragging},
                                           Case{"TwoFingerScroll", Workload::twoFingerScroll,
                                                GestureEngine::State::scrolling},
                                           Case{"FourFingers", Workload::fourFingers, GestureEngine::State::multi}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvia::testing
