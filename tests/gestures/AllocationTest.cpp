// Steady touching allocates nothing: each frame of a drag, a two-finger scroll and a four-finger
// gesture is handled without a single heap allocation once the gesture is under way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "EngineRig.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of this test program passes here.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quorvia::testing {
namespace {

struct Case {
    const char* name;
    Workload workload;
    GestureEngine::State state;
};

class SteadyTouching : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyTouching, AllocatesNothingPerFrame) {
    const long atStart = allocations.load();
    EngineRig rig(GetParam().workload);
    ASSERT_GT(allocations.load(), atStart) << "the counter must see the set-up's allocations";
    // Two sweeps to get the gesture going and every list to its working size.
    for (int i = 0; i < 2 * EngineRig::period; ++i) rig.step();
    ASSERT_EQ(rig.engine().state(), GetParam().state);
    const std::size_t posted = rig.output().posted;

    const long before = allocations.load();
    for (int i = 0; i < 4 * EngineRig::period; ++i) rig.step();
    EXPECT_EQ(allocations.load() - before, 0);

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
