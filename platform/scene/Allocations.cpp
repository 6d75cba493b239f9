// The program's operator new, counting. Linked whole into every program of the project.
#include "platform/scene/Allocations.h"

#include <cstdlib>
#include <new>

namespace alloc_count {
std::atomic<long> calls{0};
std::atomic<bool> counting{true};
thread_local bool threadCounted = true;
} // namespace alloc_count

#if JV_COUNT_ALLOCATIONS
// The replacement pairs malloc with free throughout; the compiler cannot see that across the program.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (alloc_count::threadCounted && alloc_count::counting.load(std::memory_order_relaxed))
        alloc_count::calls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
