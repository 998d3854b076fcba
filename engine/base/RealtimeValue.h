#pragma once

#include "engine/base/SeqLockValue.h"

#include <atomic>
#include <type_traits>

namespace Audio
{

/** A published value that one thread writes and any thread reads without locks: a relaxed
    atomic for values of one machine word, a sequence-locked copy for larger ones (times,
    ranges), so a reader never sees a torn value. Reads and writes look like those of a plain
    field (`value = x`, `float v = value`). One writing thread at a time. */
template <typename T>
class RealtimeValue
{
    static constexpr bool oneWord = std::is_trivially_copyable_v<T> && sizeof (T) <= sizeof (std::uint64_t)
                                    && std::atomic<T>::is_always_lock_free;

    using Storage = std::conditional_t<oneWord, std::atomic<T>, SeqLockValue<T>>;

public:
    RealtimeValue() noexcept : storage (T {}) {}
    RealtimeValue (const T& initial) noexcept : storage (initial) {}
    RealtimeValue (const RealtimeValue& other) noexcept : storage (other.load()) {}

    RealtimeValue& operator= (const RealtimeValue& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RealtimeValue& operator= (const T& newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    T load() const noexcept
    {
        if constexpr (oneWord)
            return storage.load (std::memory_order_relaxed);
        else
            return storage.load();
    }

    void store (const T& newValue) noexcept
    {
        if constexpr (oneWord)
            storage.store (newValue, std::memory_order_relaxed);
        else
            storage.store (newValue);
    }

    operator T() const noexcept { return load(); }

private:
    Storage storage;
};

} // namespace Audio
