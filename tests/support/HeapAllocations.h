// The heap-allocation count of a program that includes support/AllocationCounter.h once.
#pragma once

#include <atomic>

namespace quorvia::testing {

// Every operator new of the program, in every form.
inline std::atomic<long> heapAllocations{0};

}  // namespace quorvia::testing
