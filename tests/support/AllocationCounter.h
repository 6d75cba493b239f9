#pragma once
// Counts heap allocations made through operator new, for tests and benchmarks that must show steady frames
// allocate nothing. The physics library's allocator is routed through operator new, so its blocks count too. Include from exactly one file of a program: it replaces operator new. Under the address
// sanitizer the sanitizer owns the allocator and nothing is replaced (kAllocationsCounted is false).
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define JV_COUNT_ALLOCATIONS 0
#else
#define JV_COUNT_ALLOCATIONS 1
#endif

namespace alloc_count {
inline constexpr bool kAllocationsCounted = JV_COUNT_ALLOCATIONS != 0;
inline std::atomic<long> calls{0};
// Switch off around work that should not be counted.
inline std::atomic<bool> counting{true};
inline long Allocations() { return calls.load(std::memory_order_relaxed); }
} // namespace alloc_count

#if JV_COUNT_ALLOCATIONS
// The replacement pairs malloc with free throughout; the compiler cannot see that across the program.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (alloc_count::counting.load(std::memory_order_relaxed))
        alloc_count::calls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
