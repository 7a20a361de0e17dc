// The benchmark program's allocation counter, read by the benchmarks that must not allocate.
#include "support/AllocationCounter.h"
