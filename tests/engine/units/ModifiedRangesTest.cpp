/*
 * These tests cover the two stores behind a measurement: the list of time spans already measured,
 * and the loudness values kept by block index. Spans are built by merging or by appending blocks,
 * and are compared as plain pairs of sample positions. The block history is checked for lookup,
 * search and erasure, for the grid that turns an index into a time and back, and for reading on
 * one thread while another writes.
 */
#include "engine/units/ModifiedRanges.h"
#include "engine/units/PublishedBlockHistory.h"

#include <gtest/gtest.h>

#include <thread>

using Audio::Time;
using Audio::TimeRange;

namespace
{
// A range at 48 kHz from sample a to sample b. The ends may come in reversed order, which one of
// the merge cases uses.
TimeRange span (std::int64_t a, std::int64_t b) { return { { a, 48000.0 }, { b, 48000.0 } }; }

// Flattens the stored ranges to pairs of sample positions in stored order, so that a comparison
// also checks the order.
std::vector<std::pair<std::int64_t, std::int64_t>> spans (const Audio::ModifiedRanges& ranges)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    for (const auto& r : ranges.getRanges())
        result.emplace_back (r.start.samples, r.end.samples);
    return result;
}
} // namespace

TEST (ModifiedRanges, MergeKeepsTheSpansOrderedAndDisjoint)
{
    using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

    // One merge: the spans already there, the span added, and the list that must result.
    struct Case
    {
        const char* what;
        Spans stored;
        std::pair<std::int64_t, std::int64_t> added;
        Spans expected;
    };

    // Any overlap fuses spans. Adding 15 to 55 to the spans 10 to 20, 30 to 40 and 50 to 60
    // touches the outer two and swallows the middle one, which leaves 10 to 60.
    const Case cases[] = {
        { "into an empty list", {}, { 10, 20 }, { { 10, 20 } } },
        { "after the last span", { { 10, 20 } }, { 30, 40 }, { { 10, 20 }, { 30, 40 } } },
        { "before the first span", { { 30, 40 } }, { 10, 20 }, { { 10, 20 }, { 30, 40 } } },
        { "between two spans", { { 10, 20 }, { 50, 60 } }, { 30, 40 }, { { 10, 20 }, { 30, 40 }, { 50, 60 } } },
        { "extending a span's end", { { 10, 20 } }, { 15, 25 }, { { 10, 25 } } },
        { "extending a span's start", { { 10, 20 } }, { 5, 15 }, { { 5, 20 } } },
        { "joining two spans and one between", { { 10, 20 }, { 30, 40 }, { 50, 60 } }, { 15, 55 }, { { 10, 60 } } },
        { "enclosing spans", { { 10, 20 }, { 30, 40 } }, { 5, 45 }, { { 5, 45 } } },
        { "inside a span", { { 10, 40 } }, { 20, 30 }, { { 10, 40 } } },
        { "reversed ends", {}, { 20, 10 }, { { 10, 20 } } },
    };

    for (const auto& c : cases)
    {
        // The stored spans go in through merge as well, so each case starts from a list the class
        // built itself.
        Audio::ModifiedRanges ranges;
        for (const auto& [a, b] : c.stored)
            ranges.merge (span (a, b));

        ranges.merge (span (c.added.first, c.added.second));
        EXPECT_EQ (spans (ranges), c.expected) << c.what;

        // With the spans in order and disjoint, the enclosing range is the first start to the last
        // end. Each case expects at least one span, so front and back are valid.
        const auto enclosing = ranges.getEnclosingRange();
        ASSERT_TRUE (enclosing.has_value()) << c.what;
        EXPECT_EQ (enclosing->start.samples, c.expected.front().first) << c.what;
        EXPECT_EQ (enclosing->end.samples, c.expected.back().second) << c.what;
    }
}

TEST (ModifiedRanges, RebuildFromBlocksJoinsContiguousBlocks)
{
    Audio::ModifiedRanges ranges;
    // Blocks of 100 samples start at 0, 100 and 200, then after a gap at 500 and 600. A span runs
    // from the end of its first block to the end of its last, so the first three give 100 to 300
    // and the other two 600 to 700.
    for (std::int64_t start : { 0, 100, 200, 500, 600 })
        ranges.appendBlock ({ start, 48000.0 }, { start + 100, 48000.0 });

    EXPECT_EQ (spans (ranges), (std::vector<std::pair<std::int64_t, std::int64_t>> { { 100, 300 }, { 600, 700 } }));

    ranges.clear();
    EXPECT_FALSE (ranges.getEnclosingRange().has_value());
}

TEST (PublishedBlockHistory, KeepsValuesByBlockIndex)
{
    PublishedBlockHistory blocks;
    EXPECT_FALSE (blocks.getIndexBounds().has_value());
    EXPECT_FALSE (blocks.findFirst (-100, 100).has_value());

    // Indices may be negative, since a block can lie before the grid's origin.
    blocks.set (-3, -23.0f);
    blocks.set (5, -20.0f);
    blocks.set (40000, -10.0f); // another storage page

    EXPECT_EQ (blocks.get (5), -20.0f);
    EXPECT_FALSE (blocks.get (6).has_value());
    EXPECT_EQ (blocks.findFirst (-10, 100), -3);
    EXPECT_EQ (blocks.findFirst (-2, 100000), 5);
    EXPECT_EQ (blocks.findFirst (6, 100000), 40000);
    // The search stops at its upper limit and must not report the block at 40000 that lies just
    // beyond it.
    EXPECT_FALSE (blocks.findFirst (6, 39999).has_value());
    EXPECT_EQ (*blocks.getIndexBounds(), std::make_pair (-3, 40000));

    // Once erased, block 5 is passed over and the search from -2 goes on to 40000.
    blocks.erase (5);
    EXPECT_EQ (blocks.findFirst (-2, 100000), 40000);

    blocks.clear();
    EXPECT_FALSE (blocks.get (-3).has_value());
    EXPECT_FALSE (blocks.findFirst (-100, 100000).has_value());
}

TEST (PublishedBlockHistory, GridPlacesBlocksOnTheTimeLine)
{
    // Rate 48000, hop 4800 and origin 1000: block 2 lies at 1000 + 2 * 4800 = 10600.
    const PublishedBlockHistory::Grid grid { 48000.0, 4800.0, 1000.0 };
    EXPECT_EQ (grid.getTimeInSamples (2), 10600.0);
    EXPECT_EQ (grid.getBlockIndex (10600.0), 2);
    EXPECT_EQ (grid.getBlockIndex (10599.0), 1);
    // Position 0 is 1000 samples before the origin, and -1000 / 4800 is about -0.2. The index is
    // rounded down to -1; cutting off the fraction would wrongly give 0.
    EXPECT_EQ (grid.getBlockIndex (0.0), -1);
    EXPECT_EQ (PublishedBlockHistory::Grid {}.getBlockIndex (5.0), 0);
}

// Each block's value equals its index, so a reader can tell a wrong or half-written value without
// sharing anything else with the writer.
TEST (PublishedBlockHistoryThreaded, ReadersWalkWhileTheOwnerWrites)
{
    PublishedBlockHistory blocks;
    std::atomic<bool> stop { false };
    std::atomic<bool> wrong { false };

    std::thread reader ([&]
    {
        while (! stop)
        {
            // The limit of 1048576 lies far above the 50000 blocks written. A block may be cleared
            // between the search and the read, so a missing value is accepted and only a wrong one
            // counts.
            for (auto index = blocks.findFirst (0, 1 << 20); index.has_value(); index = blocks.findFirst (*index + 1, 1 << 20))
                if (const auto v = blocks.get (*index); v.has_value() && *v != static_cast<float> (*index))
                    wrong = true;
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 50000; ++i)
            blocks.set (i, static_cast<float> (i));
        // Clearing while the reader walks is the hard part, and three rounds make the writer fill
        // the same indices again.
        blocks.clear();
    }

    // The flag must be set before the join, or the reader would loop for ever.
    stop = true;
    reader.join();
    EXPECT_FALSE (wrong);
}
