#include "dsp/framework/Allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tulmar
{
namespace
{
void* defaultAllocate (std::uint64_t bytes, std::uint64_t alignment)
{
    // malloc's own alignment covers every request up to max_align_t; wider ones (whole SIMD
    // vectors or cache lines) get an aligned block, which free and realloc accept as well.
    const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (! powerOfTwo || alignment <= alignof (std::max_align_t) || bytes > SIZE_MAX - alignment)
        return std::malloc ((std::size_t) bytes);
    const auto rounded = (bytes + alignment - 1) / alignment * alignment;
    return std::aligned_alloc ((std::size_t) alignment, (std::size_t) (rounded != 0 ? rounded : alignment));
}

void* defaultReallocate (void* block, std::uint64_t bytes)
{
    // realloc (block, 0) may free the block and return null, which would read as a failure
    // while the caller still holds the (now freed) block.
    return std::realloc (block, bytes == 0 ? 1 : (std::size_t) bytes);
}

void defaultRelease (void* block)
{
    std::free (block);
}

std::atomic<TlmfAllocateFunction> allocateFunction { &defaultAllocate };
std::atomic<TlmfReallocateFunction> reallocateFunction { &defaultReallocate };
std::atomic<TlmfReleaseFunction> releaseFunction { &defaultRelease };

// Written by every thread that allocates (several plug-in instances may start at once).
std::atomic<std::uint64_t> allocatedBytesTotal { 0 };
} // namespace

void* tlmfMalloc (std::uint64_t bytes, std::uint64_t alignment)
{
    void* block = allocateFunction.load (std::memory_order_acquire) (bytes, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    allocatedBytesTotal.fetch_add (bytes, std::memory_order_relaxed);
    return block;
}

void* tlmfRealloc (void* block, std::uint64_t bytes)
{
    void* resized = reallocateFunction.load (std::memory_order_acquire) (block, bytes);
    if (resized == nullptr)
        throw std::bad_alloc();
    return resized;
}

void tlmfFree (void* block)
{
    releaseFunction.load (std::memory_order_acquire) (block);
}

std::uint64_t tlmfAllocatedBytesTotal()
{
    return allocatedBytesTotal.load (std::memory_order_relaxed);
}

void tlmfSetAllocationFunctions (TlmfAllocateFunction allocate, TlmfReallocateFunction reallocate,
                                 TlmfReleaseFunction release)
{
    allocateFunction.store (allocate != nullptr ? allocate : &defaultAllocate, std::memory_order_release);
    reallocateFunction.store (reallocate != nullptr ? reallocate : &defaultReallocate, std::memory_order_release);
    releaseFunction.store (release != nullptr ? release : &defaultRelease, std::memory_order_release);
}

} // namespace tulmar
