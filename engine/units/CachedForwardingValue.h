#pragma once

#include "engine/base/ChannelLimits.h"
#include "engine/base/SeqLockValue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <type_traits>
#include <vector>

namespace tulmar
{

namespace detail
{
/** Where a forwarded value keeps its cached copy: one atomic word for small values, a
    sequence-locked copy for larger trivially copyable ones. */
template <typename T, typename = void>
class ForwardedValueStorage
{
public:
    explicit ForwardedValueStorage (const T& v) : value (v) {}
    void store (const T& v) noexcept { value.store (v); }
    T load() const noexcept { return value.load(); }
    void load (T& into) const noexcept { into = value.load(); }

private:
    Audio::SeqLockValue<T> value;
};

template <typename T>
class ForwardedValueStorage<T, std::enable_if_t<std::is_arithmetic_v<T>>>
{
public:
    explicit ForwardedValueStorage (const T& v) : value (v) {}
    void store (const T& v) noexcept { value.store (v, std::memory_order_relaxed); }
    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void load (T& into) const noexcept { into = value.load (std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};

/** Per-channel values: at most `Audio::maxNumChannels` of them, published whole. */
template <>
class ForwardedValueStorage<std::vector<float>>
{
public:
    explicit ForwardedValueStorage (const std::vector<float>& v) { store (v); }

    void store (const std::vector<float>& v) noexcept
    {
        Channels c {};
        c.size = static_cast<int> (std::min<std::size_t> (v.size(), c.values.size()));
        std::copy_n (v.begin(), c.size, c.values.begin());
        value.store (c);
    }

    std::vector<float> load() const
    {
        const auto c = value.load();
        return std::vector<float> (c.values.begin(), c.values.begin() + c.size);
    }

    void load (std::vector<float>& into) const
    {
        const auto c = value.load();
        into.assign (c.values.begin(), c.values.begin() + c.size);
    }

private:
    struct Channels
    {
        int size = 0;
        std::array<float, Audio::maxNumChannels> values {};
    };

    Audio::SeqLockValue<Channels> value;
};
} // namespace detail

/** What a unit does with each value it publishes, whatever the value's type (see
    `CachedForwardingValue`). */
class ForwardedValue
{
public:
    virtual ~ForwardedValue() = default;

    /** Asks the source now and caches its answer. */
    virtual void refresh() = 0;

    /** Caches the default value. */
    virtual void resetToDefault() = 0;
};

/** A measured value that a unit publishes. The unit's worker refreshes it from its source
    after each block with new results; any thread reads it with `get` and always sees a value
    refreshed whole (never half of a range or of a per-channel vector).

    Install the source with `setSource` before the unit is shared between threads; `refresh`
    and `resetToDefault` are called by the one thread that owns the unit's meter at the time
    (the worker while measuring, otherwise the thread that prepares, resets or restores).
    `defaultValue` is the value shown before a meter delivers one and after every reset; the
    engine may set it while the unit is not processing. Per-channel vectors keep at most
    `Audio::maxNumChannels` values. */
template <typename T>
class CachedForwardingValue : public ForwardedValue
{
public:
    explicit CachedForwardingValue (const T& initialDefault)
        : defaultValue (initialDefault), cachedValue (initialDefault)
    {
        source = [this] { return defaultValue; };
    }

    CachedForwardingValue (const CachedForwardingValue&) = delete;
    CachedForwardingValue& operator= (const CachedForwardingValue&) = delete;

    /** Installs `newSource`; the next `get` asks it. */
    void setSource (std::function<T()> newSource)
    {
        std::swap (source, newSource);
        pending.store (true);
    }

    /** The cached value; asks the source first when a new one was requested. */
    T get()
    {
        if (pending.exchange (false))
            cachedValue.store (source());

        return cachedValue.load();
    }

    /** As `get`, into `into`: a per-channel vector reuses its storage, so a reader that keeps
        one with room for `Audio::maxNumChannels` values never allocates. */
    void get (T& into)
    {
        if (pending.exchange (false))
            cachedValue.store (source());

        cachedValue.load (into);
    }

    void refresh() override
    {
        pending.store (false);
        cachedValue.store (source());
    }

    /** Caches `defaultValue`. */
    void resetToDefault() override
    {
        pending.store (false);
        cachedValue.store (defaultValue);
    }

    T defaultValue;

private:
    detail::ForwardedValueStorage<T> cachedValue;
    std::atomic<bool> pending { true };
    std::function<T()> source;
};

} // namespace tulmar
