/*
 * Stores one float per signed block index in a three-level tree that a single writer fills and
 * readers walk without locks. An index becomes a key whose high, middle and low bits pick the
 * middle node, the leaf and the slot. Nodes are linked in only once built and are freed only by
 * the destructor, so a pointer a reader has found stays valid. Two index bounds, widened after a
 * value is stored, limit searches to the part that has been written.
 */
#include "engine/units/PublishedBlockHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// NaN marks an empty slot; it never compares equal to itself, so every test for it uses
// `std::isnan`.
constexpr float absent = std::numeric_limits<float>::quiet_NaN();
// The empty bounds are crossed: low exceeds high, searches end at once, and the first index set
// replaces both.
constexpr std::int64_t noLowest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t noHighest = std::numeric_limits<std::int64_t>::min();
} // namespace

std::int64_t PublishedBlockHistory::Grid::getBlockIndex (double timeInSamples) const noexcept
{
    // Written as a negation so that a NaN length is caught along with zero and negative ones.
    if (! (blockLength > 0.0))
        return 0;

    // Rounds down, also below the offset: with offset 100 and length 50, time 149 gives 0, 150
    // gives 1 and 99 gives -1.
    const auto index = std::floor ((timeInSamples - offset) / blockLength);

    if (! std::isfinite (index))
        return 0;

    // Converting a double outside the 64-bit range is undefined, so the index is first held within
    // it.
    return static_cast<std::int64_t> (std::clamp (index, -9.0e18, 9.0e18));
}

// Slots must be empty before the leaf is linked in, or readers would take 0 for a stored value.
PublishedBlockHistory::Leaf::Leaf()
{
    for (auto& v : values)
        v.store (absent, std::memory_order_relaxed);
}

PublishedBlockHistory::PublishedBlockHistory() : lowestIndex (noLowest), highestIndex (noHighest) {}

// No other thread may still be reading or writing here.
PublishedBlockHistory::~PublishedBlockHistory()
{
    for (auto& m : top)
    {
        if (auto* middle = m.load())
        {
            for (auto& l : middle->leaves)
                delete l.load();

            delete middle;
        }
    }
}

// The acquire loads pair with the release stores in `getOrCreateLeaf`, so a node found here is
// seen fully built.
const PublishedBlockHistory::Leaf* PublishedBlockHistory::findLeaf (std::uint32_t key) const noexcept
{
    const auto* middle = top[key >> (leafBits + middleBits)].load (std::memory_order_acquire);

    if (middle == nullptr)
        return nullptr;

    return middle->leaves[(key >> leafBits) & (middleSize - 1)].load (std::memory_order_acquire);
}

PublishedBlockHistory::Leaf& PublishedBlockHistory::getOrCreateLeaf (std::uint32_t key)
{
    auto& middleSlot = top[key >> (leafBits + middleBits)];
    // Relaxed is enough because only the writing thread changes these pointers; a second writer
    // could replace and leak a node.
    auto* middle = middleSlot.load (std::memory_order_relaxed);

    if (middle == nullptr)
    {
        middle = new Middle();
        middleSlot.store (middle, std::memory_order_release);
    }

    auto& leafSlot = middle->leaves[(key >> leafBits) & (middleSize - 1)];
    auto* leaf = leafSlot.load (std::memory_order_relaxed);

    if (leaf == nullptr)
    {
        leaf = new Leaf();
        leafSlot.store (leaf, std::memory_order_release);
    }

    return *leaf;
}

void PublishedBlockHistory::set (int index, float value)
{
    if (std::isnan (value))
    {
        erase (index);
        return;
    }

    const auto key = toKey (index);
    getOrCreateLeaf (key).values[key & (leafSize - 1)].store (value, std::memory_order_relaxed);

    // The bound is released after the value, so a reader that sees the wider bound also sees the
    // value.
    if (index < lowestIndex.load (std::memory_order_relaxed))
        lowestIndex.store (index, std::memory_order_release);

    if (index > highestIndex.load (std::memory_order_relaxed))
        highestIndex.store (index, std::memory_order_release);
}

// Creates no leaf and leaves the bounds alone, so they may afterwards enclose empty slots at
// either end.
void PublishedBlockHistory::erase (int index) noexcept
{
    const auto key = toKey (index);

    if (auto* leaf = const_cast<Leaf*> (findLeaf (key)))
        leaf->values[key & (leafSize - 1)].store (absent, std::memory_order_relaxed);
}

void PublishedBlockHistory::clear() noexcept
{
    // The bounds are reset before the slots are emptied, and the nodes are kept because readers
    // may be inside them.
    lowestIndex.store (noLowest, std::memory_order_release);
    highestIndex.store (noHighest, std::memory_order_release);

    for (auto& m : top)
        if (auto* middle = m.load (std::memory_order_relaxed))
            for (auto& l : middle->leaves)
                if (auto* leaf = l.load (std::memory_order_relaxed))
                    for (auto& v : leaf->values)
                        v.store (absent, std::memory_order_relaxed);
}

void PublishedBlockHistory::setGrid (const Grid& newGrid) noexcept
{
    if (! (grid.load() == newGrid))
        grid.store (newGrid);
}

std::optional<float> PublishedBlockHistory::get (int index) const noexcept
{
    const auto key = toKey (index);

    if (const auto* leaf = findLeaf (key))
    {
        const auto v = leaf->values[key & (leafSize - 1)].load (std::memory_order_relaxed);

        if (! std::isnan (v))
            return v;
    }

    return std::nullopt;
}

std::optional<int> PublishedBlockHistory::findFirst (std::int64_t from, std::int64_t to) const noexcept
{
    // Besides shortening the search, this brings both ends into the range of int, which the casts
    // below rely on.
    from = std::max (from, lowestIndex.load (std::memory_order_acquire));
    to = std::min (to, highestIndex.load (std::memory_order_acquire));

    for (auto index = from; index <= to;)
    {
        const auto key = toKey (static_cast<int> (index));
        const auto* leaf = findLeaf (key);
        // First index of the next leaf: with 8 slots to a leaf and slot 5, it is `index` + 3.
        const auto leafEnd = index + static_cast<std::int64_t> (leafSize - (key & (leafSize - 1)));

        if (leaf != nullptr)
        {
            for (; index < leafEnd && index <= to; ++index)
                if (! std::isnan (leaf->values[toKey (static_cast<int> (index)) & (leafSize - 1)].load (std::memory_order_relaxed)))
                    return static_cast<int> (index);
        }

        // A leaf that was never made is skipped in one step.
        index = leafEnd;
    }

    return std::nullopt;
}

std::optional<std::pair<int, int>> PublishedBlockHistory::getIndexBounds() const noexcept
{
    const auto low = lowestIndex.load (std::memory_order_acquire);
    const auto high = highestIndex.load (std::memory_order_acquire);

    // Also true between the two bound updates of the very first `set`, which then still reads as
    // empty.
    if (low > high)
        return std::nullopt;

    return std::make_pair (static_cast<int> (low), static_cast<int> (high));
}
