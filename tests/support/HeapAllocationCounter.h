#pragma once

// Counts the program's heap allocations by replacing the global allocation
// functions. Defines them, so exactly one source file of a program includes
// this.

#include <atomic>
#include <cstdlib>
#include <new>

namespace test {

inline std::atomic<long> g_heapAllocations { 0 };

// Allocations made through new since the program started.
inline long HeapAllocations() { return g_heapAllocations.load(std::memory_order_relaxed); }

inline void* CountedAllocate(std::size_t size) noexcept
{
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

} // namespace test

void* operator new(std::size_t size)
{
    if (void* p = test::CountedAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = test::CountedAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return test::CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return test::CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
