#include "dsp/framework/VectorOperations.h"

#include <mutex>

#include "dsp/framework/VectorOperationSets.h"

namespace tulmar
{

// Constant-initialised (empty) before any static initialiser runs.
#define TULMAR_DEFINE_VEC_ENTRY(name, signature) VecEntry<signature> name;
TULMAR_VEC_OPERATION_ENTRIES (TULMAR_DEFINE_VEC_ENTRY)
#undef TULMAR_DEFINE_VEC_ENTRY

namespace
{
std::mutex installLock;
std::atomic<bool> initialised { false };
std::atomic<std::int32_t> installedLevel { tlmfVecLevelPortable };

void install (const VecOperationSet& set)
{
#define TULMAR_INSTALL_VEC_ENTRY(name, signature) name.install (set.name);
    TULMAR_VEC_OPERATION_ENTRIES (TULMAR_INSTALL_VEC_ENTRY)
#undef TULMAR_INSTALL_VEC_ENTRY
}

void tlmfVecInstallPortable()
{
    install (tlmfVecPortableSet());
    installedLevel.store (tlmfVecLevelPortable, std::memory_order_release);
}

void tlmfVecInstallFast()
{
    install (tlmfVecFastSet());
    installedLevel.store (tlmfVecLevelFast, std::memory_order_release);
}

bool leavesTableAsItIs (std::int32_t level)
{
    return initialised.load (std::memory_order_acquire)
           && (level == -1 || level >= installedLevel.load (std::memory_order_acquire));
}

// This unit's own start-up call, like every other unit of the library.
[[maybe_unused]] const std::int32_t initialisedAtStartUp = tlmfVecInit (-1);
} // namespace

std::int32_t tlmfVecInit (std::int32_t level)
{
    if (leavesTableAsItIs (level))
        return installedLevel.load (std::memory_order_acquire);

    const std::lock_guard<std::mutex> lock (installLock);
    if (leavesTableAsItIs (level))
        return installedLevel.load (std::memory_order_acquire);

    // The whole portable set first (it includes the interleaved index entries), so that no
    // entry is ever left empty; then the fast set over it unless the portable set was asked for.
    tlmfVecInstallPortable();
    if (level != tlmfVecLevelPortable)
        tlmfVecInstallFast();

    // Published last: a caller that sees the table initialised finds every entry filled.
    initialised.store (true, std::memory_order_release);
    return installedLevel.load (std::memory_order_acquire);
}

void tlmfVecUninstallForTesting()
{
    const std::lock_guard<std::mutex> lock (installLock);
    initialised.store (false, std::memory_order_release);
    install (VecOperationSet {});
    installedLevel.store (tlmfVecLevelPortable, std::memory_order_release);
}

} // namespace tulmar
