#pragma once

#include <cstdint>

namespace orvala::test
{

/** Whether this test build counts heap allocations (configure with -DORVALA_COUNT_ALLOCATIONS=ON;
    not with sanitizers, which replace the allocator themselves). */
bool allocationCountingEnabled() noexcept;

/** Heap allocations made so far by the calling thread (always 0 when counting is off). */
std::uint64_t allocationsOnThisThread() noexcept;

} // namespace orvala::test
