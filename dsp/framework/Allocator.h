#pragma once

// The library's own allocator. Every sample array of the measuring library comes from here
// (directly or through tlmfVecAlloc). Running out of memory shows as std::bad_alloc.

#include <cstdint>

namespace tulmar
{

/** Allocation function: (bytes, alignment) -> block or null. */
using TlmfAllocateFunction = void* (*) (std::uint64_t bytes, std::uint64_t alignment);
/** Reallocation function: (block, bytes) -> block or null. */
using TlmfReallocateFunction = void* (*) (void* block, std::uint64_t bytes);
/** Release function; must accept null. */
using TlmfReleaseFunction = void (*) (void* block);

/** Allocates `bytes` with the installed allocation function. The default gives malloc's
    alignment (16 bytes here), or `alignment` when that is a wider power of two; a block that
    tlmfRealloc moved keeps only malloc's alignment. Adds `bytes` to the running total on success.
    Throws std::bad_alloc when the function returns null. Any thread. */
void* tlmfMalloc (std::uint64_t bytes, std::uint64_t alignment);

/** Resizes a block from tlmfMalloc/tlmfRealloc. Throws std::bad_alloc when the function returns
    null (the old block is then still valid and owned by the caller). A size of 0 yields a valid,
    minimal block, never a freed one. The running total is not touched. */
void* tlmfRealloc (void* block, std::uint64_t bytes);

/** Releases a block from tlmfMalloc/tlmfRealloc; null is allowed. */
void tlmfFree (void* block);

/** Running total of bytes handed out by tlmfMalloc since start-up (never reduced). */
std::uint64_t tlmfAllocatedBytesTotal();

/** Replaces the allocation functions; a null argument restores that default (malloc or
    aligned_alloc, realloc, free). Blocks must be released by the release function that matches their allocator, so
    replace the functions only while no block of the library is alive (tests do this). */
void tlmfSetAllocationFunctions (TlmfAllocateFunction allocate, TlmfReallocateFunction reallocate,
                                 TlmfReleaseFunction release);

} // namespace tulmar
