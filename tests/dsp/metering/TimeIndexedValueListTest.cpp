/*
 * Checks a list of values ordered by time index that writes at a movable next index. Most tests
 * place that index, write or erase there, and then look at the stored order, the cursor and the
 * two ranges of modified indices. One range spans all changes, the other only the latest unbroken
 * run, and both last until they are cleared separately.
 */
#include "dsp/metering/TimeIndexedValueList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using tulmar::Range;
using tulmar::Metering::TimeIndexedValueList;

using List = TimeIndexedValueList<float>;

std::vector<int> indicesOf (List::const_iterator first, List::const_iterator last)
{
    std::vector<int> out;
    for (auto it = first; it != last; ++it)
        out.push_back (it->timeIndex);
    return out;
}

std::vector<int> indicesOf (const List& list) { return indicesOf (list.begin(), list.end()); }

// Stores each index as its own value, so a value that comes back from a replacement or an erase
// tells which entry it belonged to.
void writeAt (List& list, std::initializer_list<int> indices)
{
    for (int t : indices)
    {
        list.setNextTimeIndex (t);
        list.write ((float) t);
    }
}

TEST (TimeIndexedValueList, AppendsAndTracksBothRanges)
{
    List list;
    // write returns the value it replaced, so appending to free indices returns nothing.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (list.write ((float) i).hasValue());

    EXPECT_EQ (*list.getModifiedRange(), Range<int> (0, 2));
    EXPECT_EQ (*list.getContinuousModifiedRange(), Range<int> (0, 2));
    EXPECT_EQ (list.getNextTimeIndex(), 3);

    list.setNextTimeIndex (10);
    list.write (10.0f);
    // The overall range simply stretches across the gap from 3 to 9, while the continuous one
    // starts again at 10.
    EXPECT_EQ (*list.getModifiedRange(), Range<int> (0, 10));
    EXPECT_EQ (*list.getContinuousModifiedRange(), Range<int> (10, 10));
    EXPECT_EQ (indicesOf (list), (std::vector<int> { 0, 1, 2, 10 }));
}

TEST (TimeIndexedValueList, WritingAStoredIndexReplacesItAndRestartsTheRun)
{
    List list;
    for (int i = 0; i <= 5; ++i)
        list.write ((float) i);

    list.setNextTimeIndex (1);
    const auto replaced = list.write (100.0f);
    ASSERT_TRUE (replaced.hasValue());
    EXPECT_EQ (*replaced, 1.0f);
    EXPECT_EQ (list.getNextTimeIndex(), 2);
    // After a write the cursor stands on the entry at the next index, here the stored 2, not on
    // the one just written.
    EXPECT_EQ (list.getCursor()->timeIndex, 2);
    // Index 1 lies inside the old run 0 to 5, yet the run restarts: replacing a stored entry after
    // a jump back is a new run.
    EXPECT_EQ (*list.getContinuousModifiedRange(), Range<int> (1, 1));
    EXPECT_EQ (list.size(), 6u);

    // Writing below the run extends it downwards as well.
    list.setNextTimeIndex (0);
    list.write (50.0f);
    EXPECT_EQ (*list.getContinuousModifiedRange(), Range<int> (0, 1));
}

TEST (TimeIndexedValueList, InsertsIntoGapsInOrderWhicheverWayTheCursorMoves)
{
    List list;
    // The order makes the cursor walk forward, backward and to both ends, so insertion is tried
    // from either side.
    writeAt (list, { 10, 20, 30, 5, 25, 15, 0, 35 });
    EXPECT_EQ (indicesOf (list), (std::vector<int> { 0, 5, 10, 15, 20, 25, 30, 35 }));

    list.setNextTimeIndex (16);
    // With no entry at the index itself, the cursor rests on the next higher one, or at the end if
    // there is none.
    EXPECT_EQ (list.getCursor()->timeIndex, 20);
    list.setNextTimeIndex (3);
    EXPECT_EQ (list.getCursor()->timeIndex, 5);
    list.setNextTimeIndex (99);
    EXPECT_EQ (list.getCursor(), list.end());
}

TEST (TimeIndexedValueList, RunAroundIsBoundedByGapsAndOffsets)
{
    List list;
    writeAt (list, { 3, 4, 5, 6, 7, 8, 9, 12 });
    list.setNextTimeIndex (7);
    // Leaves the next index at 8, but the offsets below count from 7, the index last written.
    list.write (7.5f);

    auto [first, last] = list.getRunAround (-2, 2);
    EXPECT_EQ (indicesOf (first, last), (std::vector<int> { 5, 6, 7, 8, 9 }));

    std::tie (first, last) = list.getRunAround (-10, 10);
    // The run stops at 9 because 10 and 11 are absent, so 12 is left out although the offset of 10
    // would reach it.
    EXPECT_EQ (indicesOf (first, last), (std::vector<int> { 3, 4, 5, 6, 7, 8, 9 }));

    std::tie (first, last) = list.getRunAround (0, 0);
    EXPECT_EQ (indicesOf (first, last), (std::vector<int> { 7 }));

    List empty;
    std::tie (first, last) = empty.getRunAround (-3, 3);
    EXPECT_EQ (first, last);

    // The inner catch checks the wording and throws again, so that the outer check still sees the
    // exception.
    EXPECT_THROW (
        {
            try { list.getRunAround (1, 0); }
            catch (const std::runtime_error& e) { EXPECT_STREQ (e.what(), "fromIndexOffset must be <= 0"); throw; }
        },
        std::runtime_error);
    EXPECT_THROW (
        {
            try { list.getRunAround (0, -1); }
            catch (const std::runtime_error& e) { EXPECT_STREQ (e.what(), "toIndexOffset must be >= 0"); throw; }
        },
        std::runtime_error);
}

TEST (TimeIndexedValueList, EraseRemovesTheEntryAtTheNextIndex)
{
    List list;
    writeAt (list, { 0, 1, 2 });
    list.clearModifiedRange();
    list.clearContinuousModifiedRange();

    list.setNextTimeIndex (1);
    EXPECT_EQ (list.erase(), 1.0f);
    EXPECT_EQ (indicesOf (list), (std::vector<int> { 0, 2 }));
    // Erasing does not advance the index, unlike writing, so a following write would fill the hole
    // just made.
    EXPECT_EQ (list.getNextTimeIndex(), 1);
    // An erase counts as a modification. The ranges were cleared beforehand, so index 1 can only
    // come from it.
    EXPECT_EQ (*list.getModifiedRange(), Range<int> (1, 1));
    EXPECT_THROW (list.erase(), std::runtime_error);
}

TEST (TimeIndexedValueList, ClearKeepsRangesAndCopiesKeepTheirCursor)
{
    List list;
    writeAt (list, { 0, 1, 2, 3 });
    list.setNextTimeIndex (2);

    List copy (list);
    // The copied cursor must point into the copy's own entries; the write below shows this, as it
    // changes the copy and leaves the original at 2.
    EXPECT_EQ (copy.getCursor()->timeIndex, 2);
    copy.write (9.0f);
    EXPECT_EQ (std::next (copy.begin(), 2)->value, 9.0f);
    EXPECT_EQ (std::next (list.begin(), 2)->value, 2.0f);

    list.clear();
    EXPECT_TRUE (list.empty());
    // Clearing also moves the next index back to 0, but a reader of the modified range still
    // learns that indices 0 to 3 changed.
    EXPECT_EQ (list.getNextTimeIndex(), 0);
    EXPECT_TRUE (list.getModifiedRange().hasValue());
    list.clearModifiedRange();
    EXPECT_FALSE (list.getModifiedRange().hasValue());
}

} // namespace
