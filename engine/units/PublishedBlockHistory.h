#pragma once

#include "engine/base/SeqLockValue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

/** A copy of a meter's per-block history (one value per block index of the meter's block
    grid) that the thread owning the meter writes and any number of other threads read without
    locks. The meter's own history is a linked list that only its owner may walk; the units
    mirror every block they see change into this table after each processed block, and their
    history readers walk the table instead.

    Values are single atomic floats, so a reader never sees a torn value; a reader that walks
    while the owner writes may see some blocks of that write and not others, and catches up at
    its next read. Storage grows in pages as new block indices appear and is kept until
    destruction (`clear` only marks every block absent), so no reader ever follows a freed
    pointer. One writing thread at a time. */
class PublishedBlockHistory
{
public:
    /** Places block indices on the time line: block i starts at i x blockLength + offset samples. */
    struct Grid
    {
        double sampleRate = 0.0;
        double blockLength = 0.0;
        double offset = 0.0;

        /** Start of block `index` in samples. */
        double getTimeInSamples (std::int64_t index) const noexcept { return static_cast<double> (index) * blockLength + offset; }

        /** floor ((timeInSamples - offset) / blockLength); 0 without a block length. */
        std::int64_t getBlockIndex (double timeInSamples) const noexcept;

        bool operator== (const Grid& other) const noexcept
        {
            return sampleRate == other.sampleRate && blockLength == other.blockLength && offset == other.offset;
        }
    };

    PublishedBlockHistory();
    ~PublishedBlockHistory();

    PublishedBlockHistory (const PublishedBlockHistory&) = delete;
    PublishedBlockHistory& operator= (const PublishedBlockHistory&) = delete;

    //==============================================================================================
    // The writing thread

    /** Block `index` has `value` (a NaN value counts as absent). */
    void set (int index, float value);

    /** Block `index` has no value. */
    void erase (int index) noexcept;

    /** Every block absent; the grid stays. */
    void clear() noexcept;

    void setGrid (const Grid& newGrid) noexcept;

    //==============================================================================================
    // Any thread

    /** The value of block `index`, when present. */
    std::optional<float> get (int index) const noexcept;

    /** The lowest present index in [from, to], when there is one. */
    std::optional<int> findFirst (std::int64_t from, std::int64_t to) const noexcept;

    /** The lowest and highest index that were set since the last `clear` (some may be absent
        again); nothing when none was. */
    std::optional<std::pair<int, int>> getIndexBounds() const noexcept;

    Grid getGrid() const noexcept { return grid.load(); }

private:
    static constexpr int leafBits = 14, middleBits = 10, topBits = 8;
    static constexpr std::uint32_t leafSize = 1u << leafBits, middleSize = 1u << middleBits, topSize = 1u << topBits;

    struct Leaf
    {
        Leaf();
        std::array<std::atomic<float>, leafSize> values;
    };

    struct Middle
    {
        std::array<std::atomic<Leaf*>, middleSize> leaves {};
    };

    static std::uint32_t toKey (int index) noexcept { return static_cast<std::uint32_t> (index) ^ 0x80000000u; }
    static int toIndex (std::uint32_t key) noexcept { return static_cast<int> (key ^ 0x80000000u); }

    const Leaf* findLeaf (std::uint32_t key) const noexcept;
    Leaf& getOrCreateLeaf (std::uint32_t key);

    std::array<std::atomic<Middle*>, topSize> top {};
    std::atomic<std::int64_t> lowestIndex, highestIndex; // lowest > highest: nothing set
    Audio::SeqLockValue<Grid> grid;
};
