#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace Audio
{

/** Entries of a unit's history inside a requested range, read under the unit's history lock:
    the slice holds the lock for reading until it is destroyed, so keep it only while reading
    the entries. An invalid slice (no entry in the range) holds it too. */
template <typename Entry>
class LockedHistorySlice
{
public:
    LockedHistorySlice (const Entry* firstEntry, const Entry* endEntry, bool isValid,
                        const juce::ReadWriteLock& lockHeldForReading) noexcept
        : first (firstEntry), last (endEntry), valid (isValid), lock (&lockHeldForReading) {}

    LockedHistorySlice (LockedHistorySlice&& other) noexcept
        : first (other.first), last (other.last), valid (other.valid), lock (std::exchange (other.lock, nullptr)) {}

    LockedHistorySlice (const LockedHistorySlice&) = delete;
    LockedHistorySlice& operator= (const LockedHistorySlice&) = delete;
    LockedHistorySlice& operator= (LockedHistorySlice&&) = delete;

    ~LockedHistorySlice()
    {
        if (lock != nullptr)
            lock->exitRead();
    }

    /** Entries [firstIndex, endIndex) of `entries`, the lock, held for writing by the caller,
        turned into a read lock that the slice holds. */
    static LockedHistorySlice afterWriting (const std::vector<Entry>& entries, std::size_t firstIndex, std::size_t endIndex,
                                            bool isValid, juce::ReadWriteLock& lockHeldForWriting)
    {
        lockHeldForWriting.enterRead();
        lockHeldForWriting.exitWrite();
        return { entries.data() + firstIndex, entries.data() + endIndex, isValid, lockHeldForWriting };
    }

    const Entry* begin() const noexcept { return first; }
    const Entry* end() const noexcept { return last; }
    std::size_t size() const noexcept { return static_cast<std::size_t> (last - first); }
    bool isValid() const noexcept { return valid; }

private:
    const Entry* first;
    const Entry* last;
    bool valid;
    const juce::ReadWriteLock* lock;
};

} // namespace Audio
