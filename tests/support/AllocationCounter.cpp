// Replaces the global allocation functions with counting ones that forward to malloc and free.
// Linked only into test builds configured with ORVALA_COUNT_ALLOCATIONS.

#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Each thread has its own count, so other threads do not disturb a measurement and the increment
// needs no lock. It is not reset here: compare two readings.
thread_local std::uint64_t allocationCount = 0;

void* allocate (std::size_t size)
{
    // Counted before the attempt, so a failed allocation counts too.
    ++allocationCount;
    // operator new must return a non-null pointer even for size 0, where malloc may return null,
    // so at least one byte is requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationCount;
    const auto a = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64 give 163
    // / 64 * 64 = 128.
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace orvala::test
{
bool allocationCountingEnabled() noexcept { return true; }
std::uint64_t allocationsOnThisThread() noexcept { return allocationCount; }
} // namespace orvala::test

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Reports failure as null, so it cannot go through allocate, which throws.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// free accepts memory from both malloc and aligned_alloc, and ignores null, so every form of
// delete can ignore size and alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
