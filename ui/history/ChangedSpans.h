#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** Where a curve or a band changed between two of its buffers: the records of both (sorted by
    time, each drawn joined to its neighbours) are walked together by time, and every record that
    was added, dropped or changed marks the stretch from its left to its right neighbour, whose
    joining lines it moves. The stretches become whole-height strips of a layer, `margin` pixels
    wider on each side than what the records reach (for the stroke and its joins), and strips
    closer than two margins are joined. More than `maxAreas` strips become their bounding box.

    `xOf (record)` gives a record's x in pixels, `same (a, b)` whether two records of one time
    draw alike; both run on the calling thread only. */
template <typename Record, typename XOf, typename Same>
juce::RectangleList<int> changedSpans (const std::vector<Record>& before, const std::vector<Record>& after, XOf&& xOf, Same&& same,
                                       int height, float margin, int maxAreas = 4)
{
    std::vector<juce::Range<float>> spans;

    const auto mark = [&spans, &xOf] (const std::vector<Record>& records, std::size_t i)
    {
        const float left = xOf (records[i > 0 ? i - 1 : i]);
        const float right = xOf (records[i + 1 < records.size() ? i + 1 : i]);
        // A record placed nowhere (an empty range) leaves nothing known: all of it.
        spans.push_back (std::isfinite (left) && std::isfinite (right) ? juce::Range<float>::between (left, right)
                                                                         : juce::Range<float> (-1.0e8f, 1.0e8f));
    };

    std::size_t i = 0, j = 0;

    while (i < before.size() || j < after.size())
    {
        if (i < before.size() && j < after.size() && before[i].position == after[j].position)
        {
            if (! same (before[i], after[j]))
            {
                mark (before, i);
                mark (after, j);
            }
            ++i;
            ++j;
        }
        else if (j >= after.size() || (i < before.size() && before[i].position < after[j].position))
        {
            mark (before, i++);
        }
        else
        {
            mark (after, j++);
        }
    }

    juce::RectangleList<int> areas;

    if (spans.empty())
        return areas;

    std::sort (spans.begin(), spans.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });

    std::vector<juce::Range<float>> joined { spans.front() };

    for (auto span : spans)
    {
        if (span.getStart() - joined.back().getEnd() <= 2.0f * margin)
            joined.back() = joined.back().getUnionWith (span);
        else
            joined.push_back (span);
    }

    const auto toPixel = [] (float x) { return (int) juce::jlimit (-1.0e8f, 1.0e8f, x); };

    for (auto span : joined)
    {
        const int left = toPixel (std::floor (span.getStart() - margin));
        const int right = toPixel (std::ceil (span.getEnd() + margin));
        areas.addWithoutMerging ({ left, 0, std::max (1, right - left), height });
    }

    if (areas.getNumRectangles() > maxAreas)
    {
        const auto box = areas.getBounds();
        areas.clear();
        areas.add (box);
    }

    return areas;
}
