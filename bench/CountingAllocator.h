#pragma once

// Counts heap allocations made by the whole program. Include it in exactly one file of a
// benchmark binary: it replaces the global operator new.

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement new takes its memory from malloc, so free is the right release; GCC sees the
// new-expression at the call site and warns of a mismatch it cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bench {
inline std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
