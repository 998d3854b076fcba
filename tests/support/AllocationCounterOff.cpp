// The allocation counter of builds that do not count: reports nothing.

#include "support/AllocationCounter.h"

namespace orvala::test
{
bool allocationCountingEnabled() noexcept { return false; }
std::uint64_t allocationsOnThisThread() noexcept { return 0; }
} // namespace orvala::test
