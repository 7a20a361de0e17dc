// Steps the gesture engine N frames of one workload, posting into an output that keeps nothing,
// so that an instruction counter (callgrind) can derive the cost of one frame from two runs:
//   quorvia_engine_icount drag|scroll N
// Prints the number of events posted so that the work cannot be optimised away.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gestures/EngineRig.h"

using namespace quorvia;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s drag|scroll N\n", argv[0]);
        return 2;
    }
    testing::Workload workload;
    if (std::strcmp(argv[1], "drag") == 0) {
        workload = testing::Workload::oneFingerDrag;
    } else if (std::strcmp(argv[1], "scroll") == 0) {
        workload = testing::Workload::twoFingerScroll;
    } else {
        std::fprintf(stderr, "unknown workload %s\n", argv[1]);
        return 2;
    }
    const long n = std::atol(argv[2]);
    testing::EngineRig rig(workload);
    // Past the press and the drag threshold, into the steady state.
    for (int k = 0; k < testing::EngineRig::period; ++k) rig.step();
    for (long k = 0; k < n; ++k) rig.step();
    std::printf("%zu\n", rig.output().posted);
    return 0;
}
