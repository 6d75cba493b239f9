#pragma once
// Counts heap allocations made through operator new (the physics library's allocator goes through it too),
// so that tests, benchmarks and the headless host can show that steady frames allocate nothing. Under the
// address sanitizer the sanitizer owns the allocator and nothing is counted (kAllocationsCounted is false).
#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define JV_COUNT_ALLOCATIONS 0
#else
#define JV_COUNT_ALLOCATIONS 1
#endif

namespace alloc_count {
inline constexpr bool kAllocationsCounted = JV_COUNT_ALLOCATIONS != 0;
extern std::atomic<long> calls;
// Switch off around work that should not be counted.
extern std::atomic<bool> counting;
// False on a thread of its own (the preference store's writer): the counts are of the frame's thread work.
extern thread_local bool threadCounted;
inline long Allocations() { return calls.load(std::memory_order_relaxed); }
} // namespace alloc_count
