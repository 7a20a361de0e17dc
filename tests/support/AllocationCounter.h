// Counts the heap allocations of a test or benchmark program, so it can show that a hot path
// allocates nothing. It replaces the global allocation functions, which a program may do only
// once: include this header in exactly one source file of each program; other files read the
// count through support/HeapAllocations.h.
#pragma once

#include <cstdlib>
#include <new>

#include "support/HeapAllocations.h"

namespace quorvia::testing {

namespace detail {
inline void* countedAllocation(std::size_t size) noexcept {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
inline void* countedAllocationOrThrow(std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
}  // namespace detail

}  // namespace quorvia::testing

// Not inlined, so that the compiler does not pair malloc() and free() with the built-in forms.
// Every form that pairs with the deletes below, so no block is freed by another allocator.
[[gnu::noinline]] void* operator new(std::size_t size) {
    return quorvia::testing::detail::countedAllocationOrThrow(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return quorvia::testing::detail::countedAllocationOrThrow(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return quorvia::testing::detail::countedAllocation(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return quorvia::testing::detail::countedAllocation(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
