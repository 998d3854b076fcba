#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace Audio
{

/** A value of several machine words (a time, a range, a small fixed array) that one thread
    publishes and any number of threads read without locks.

    A reader always sees a value that was stored whole, never a mix of two stores: it retries
    while a store is in progress. The storing thread never waits. Only one thread may store at a
    time; the value is kept as relaxed atomic words, so the class is free of data races. */
template <typename T>
class SeqLockValue
{
    static_assert (std::is_trivially_copyable_v<T>, "SeqLockValue holds trivially copyable values only");

public:
    SeqLockValue() noexcept : SeqLockValue (T {}) {}
    explicit SeqLockValue (const T& initial) noexcept { writeWords (initial); }

    SeqLockValue (const SeqLockValue& other) noexcept : SeqLockValue (other.load()) {}
    SeqLockValue& operator= (const SeqLockValue& other) noexcept
    {
        store (other.load());
        return *this;
    }

    /** Publishes `value`. One storing thread at a time. */
    void store (const T& value) noexcept
    {
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        writeWords (value);
        sequence.store (s + 2, std::memory_order_release);
    }

    /** The latest value stored whole. */
    T load() const noexcept
    {
        for (int attempt = 0;; ++attempt)
        {
            const auto s1 = sequence.load (std::memory_order_acquire);

            if ((s1 & 1u) == 0)
            {
                T value = readWords();
                std::atomic_thread_fence (std::memory_order_acquire);

                if (sequence.load (std::memory_order_relaxed) == s1)
                    return value;
            }

            if (attempt > 16)
                std::this_thread::yield();
        }
    }

private:
    static constexpr std::size_t numWords = (sizeof (T) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t);

    void writeWords (const T& value) noexcept
    {
        std::uint64_t buffer[numWords] {};
        std::memcpy (buffer, &value, sizeof (T));

        for (std::size_t i = 0; i < numWords; ++i)
            words[i].store (buffer[i], std::memory_order_relaxed);
    }

    T readWords() const noexcept
    {
        std::uint64_t buffer[numWords];

        for (std::size_t i = 0; i < numWords; ++i)
            buffer[i] = words[i].load (std::memory_order_relaxed);

        T value;
        std::memcpy (&value, buffer, sizeof (T));
        return value;
    }

    std::atomic<std::uint64_t> words[numWords];
    std::atomic<std::uint32_t> sequence { 0 };
};

} // namespace Audio
