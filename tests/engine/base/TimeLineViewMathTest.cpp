/*
 * Checks the arithmetic that turns a pan or zoom gesture into a new visible window. A state holds
 * the content, a frame and two fractions of that frame, and the window is the part between the
 * fractions. The helpers build such states and gestures, computeTimeGrid changes the state in
 * place, and getVisibleRange turns it back into samples for the comparison. The last test covers
 * the state's stored form.
 */
#include "engine/base/TimeLineViewMath.h"

#include <gtest/gtest.h>

namespace
{

using Audio::Time;
using Audio::TimeRange;

// Several tests write 48000 directly for one second of samples, so this rate can't change without
// them.
constexpr double fs = 48000.0;

AnimationContextRel state (TimeRange content, TimeRange frame, double a, double b)
{
    AnimationContextRel c;
    c.contentRange = content;
    c.scrollRange = frame;
    c.relativeRange = { a, b };
    return c;
}

TimeRange at48k (std::int64_t s, std::int64_t e) { return { { s, fs }, { e, fs } }; }

// The length changes by dy times spp samples: a positive dy lengthens the window and a negative
// one shortens it. The anchor of 0.5 keeps the window's centre in place.
ViewPortGesture zoom (int dy, int direction = 0, bool snap = false, std::int64_t spp = 1)
{
    ViewPortGesture g;
    g.kind = 1;
    g.source = 0;
    g.firstDelta = { 0, dy, direction };
    g.samplesPerPixel = spp;
    g.snapToGrid = snap;
    g.zoomAnchor = 0.5f;
    return g;
}

double windowSeconds (const AnimationContextRel& c)
{
    const auto v = TimeLineViewMath::getVisibleRange (c);
    return (double) (v.end.samples - v.start.samples) / v.start.sampleRate;
}

TEST (TimeLineViewMath, VisibleRangeIsTheSelectedPartOfTheFrameInEitherOrder)
{
    for (auto [a, b] : { std::pair { 0.25, 0.75 }, std::pair { 0.75, 0.25 } })
    {
        // Of 4800000 samples, 0.25 and 0.75 give 1200000 and 3600000, and swapped fractions must
        // not give a reversed range.
        const auto v = TimeLineViewMath::getVisibleRange (state (at48k (0, 4800000), at48k (0, 4800000), a, b));
        EXPECT_EQ (v.start, (Time { 1200000, fs }));
        EXPECT_EQ (v.end, (Time { 3600000, fs }));
    }
}

TEST (TimeLineViewMath, GridStepsFollowTheWindowLength)
{
    // Pairs of window length and expected step, both in seconds. A limit belongs to the longer
    // range: 9.99 s still has a step of 1, while 10 s already has 5.
    const std::pair<double, double> cases[] = { { 9.99, 1 },   { 10, 5 },     { 29.9, 5 },   { 30, 10 }, { 59, 10 },
                                                { 60, 60 },    { 599, 60 },   { 600, 300 },  { 1800, 600 },
                                                { 3599, 600 }, { 3600, 3600 }, { 100000, 3600 } };
    for (auto [t, step] : cases)
        EXPECT_EQ (TimeLineViewMath::getGridStepInSeconds (t), step) << t;
}

TEST (TimeLineViewMath, PanMovesTheWindowAndStopsAtTheFrame)
{
    // The window covers 40 s to 50 s of a 100 s frame. A movement of 100 pixels at 480 samples
    // each is 48000 samples, or one second.
    auto c = state (at48k (0, 48000 * 100), at48k (0, 48000 * 100), 0.4, 0.5);
    ViewPortGesture pan;
    pan.kind = 2;
    pan.firstDelta = { 100, 0, 0 };
    pan.samplesPerPixel = 480;
    const auto before = TimeLineViewMath::getVisibleRange (c);
    TimeLineViewMath::computeTimeGrid (c, pan);
    EXPECT_EQ (TimeLineViewMath::getVisibleRange (c).start.samples, before.start.samples + 48000);

    // The state still holds the first pan, so the first inverted pan only undoes it and the second
    // ends one second before the start position.
    pan.invertX = true;
    TimeLineViewMath::computeTimeGrid (c, pan);
    TimeLineViewMath::computeTimeGrid (c, pan);
    EXPECT_EQ (TimeLineViewMath::getVisibleRange (c).start.samples, before.start.samples - 48000);

    // This asks for 1000 s to the left, far beyond the frame. The window stops at the frame's
    // start and keeps its length, 10 s of 100 s, hence the end at 0.1.
    pan.firstDelta.dx = 100000;
    EXPECT_DOUBLE_EQ (TimeLineViewMath::computeTimeGrid (c, pan), 0.0);
    EXPECT_NEAR (c.relativeRange.end, 0.1, 1e-12);
}

TEST (TimeLineViewMath, ZoomOutShrinksToHalfAtMostAndByExactlyASmallMovement)
{
    // 100 s window in a 1000 s frame and content
    auto c = state (at48k (0, 48000 * 1000), at48k (0, 48000 * 1000), 0.4, 0.5);
    // Captures c by reference, so each call measures the state as it is at that moment.
    const auto length = [&] { const auto v = TimeLineViewMath::getVisibleRange (c); return v.end.samples - v.start.samples; };

    // Zooming a copy leaves c at 100 s, both for the comparison below and for the second zoom.
    auto small = c;
    TimeLineViewMath::computeTimeGrid (small, zoom (-1000, 0, false, 480));
    EXPECT_EQ (TimeLineViewMath::getVisibleRange (small).end.samples - TimeLineViewMath::getVisibleRange (small).start.samples,
               length() - 480000);

    // Taking off 80 s would leave 20 s, but one gesture removes at most half, so 50 s remain.
    TimeLineViewMath::computeTimeGrid (c, zoom (-1, 0, false, 48000 * 80));
    EXPECT_EQ (length(), 48000 * 50);
}

TEST (TimeLineViewMath, SnappedZoomRoundsToGridStepsByDirectionAndKeepsTheCentre)
{
    // a window that becomes 47 s: step 10, q 4.7
    for (auto [direction, expected] : { std::pair { 1, 50.0 }, std::pair { 0, 40.0 } })
    {
        // The window is 40 s long and 7 pixels of one second each are added. The resulting 4.7
        // steps go up to 5 (50 s) with direction 1 and down to 4 (40 s) with direction 0.
        auto c = state (at48k (0, 48000 * 1000), at48k (0, 48000 * 1000), 0.4, 0.44);
        const auto centreBefore = TimeLineViewMath::getVisibleRange (c).start.samples + 48000 * 20;
        TimeLineViewMath::computeTimeGrid (c, zoom (7, direction, true, 48000));
        EXPECT_NEAR (windowSeconds (c), expected, 1e-9);
        const auto v = TimeLineViewMath::getVisibleRange (c);
        EXPECT_EQ ((v.start.samples + v.end.samples) / 2, centreBefore);
    }

    // 29.95 s: step 5, q 5.99 rounds to 6 steps whatever the direction
    auto c = state (at48k (0, 48000 * 1000), at48k (0, 48000 * 1000), 0.1, 0.13);
    TimeLineViewMath::computeTimeGrid (c, zoom (-1, 1, true, 2400)); // 30 s - 0.05 s
    EXPECT_NEAR (windowSeconds (c), 30.0, 1e-9);

    // never shorter than one grid step
    c = state (at48k (0, 48000 * 1000), at48k (0, 48000 * 1000), 0.1, 0.13);
    TimeLineViewMath::computeTimeGrid (c, zoom (-1, 0, true, 48000 * 29));
    EXPECT_GE (windowSeconds (c), 1.0);
}

TEST (TimeLineViewMath, WindowIsLimitedToOneSecondAndTwentyFourHoursAroundTheOldCentre)
{
    // Three days in samples, about 12.4 billion, which needs the 64-bit cast before the
    // multiplication.
    const auto day = (std::int64_t) 48000 * 86400 * 3;
    auto big = state (at48k (0, day), at48k (0, day), 0.4, 0.5);
    const auto v0 = TimeLineViewMath::getVisibleRange (big);
    // Asks for three more days on a window of 7.2 hours. The frame leaves room for 24 hours around
    // the old centre, so its edges don't shift the result.
    TimeLineViewMath::computeTimeGrid (big, zoom (1, 0, false, day));
    EXPECT_NEAR (windowSeconds (big), 86400.0, 1e-9);
    const auto v1 = TimeLineViewMath::getVisibleRange (big);
    EXPECT_EQ ((v1.start.samples + v1.end.samples) / 2, v0.start.samples + (v0.end.samples - v0.start.samples) / 2);

    auto tiny = state (at48k (0, 48000 * 100), at48k (0, 48000 * 100), 0.5, 0.52); // 2 s
    TimeLineViewMath::computeTimeGrid (tiny, zoom (-1, 0, false, 48000 * 10));
    EXPECT_NEAR (windowSeconds (tiny), 1.0, 1e-9);
}

TEST (TimeLineViewMath, ContentLimitAndFrameRebuild)
{
    // 10 s of content; a frame of 10 s; zooming out past the content rebuilds the frame
    auto c = state (at48k (48000, 48000 * 11), at48k (48000, 48000 * 11), 0.0, 0.5);
    // Both zooms start from the same 5 s window, so the limited one works on a copy.
    auto limited = c;
    // Adds 100 s, which makes 105 s. With the limit on, the window stops at the 10 s of content.
    auto g = zoom (100, 0, false, 48000);
    g.limitToContent = true;
    TimeLineViewMath::computeTimeGrid (limited, g);
    EXPECT_NEAR (windowSeconds (limited), 10.0, 1e-9);

    g.limitToContent = false;
    g.alignToContentEnd = true;
    TimeLineViewMath::computeTimeGrid (c, g);
    // Without the limit the frame itself is replaced: it ends where the content ends, and the
    // window fills it from 0 to 1.
    EXPECT_EQ (c.scrollRange.end, (Time { 48000 * 11, fs }));
    EXPECT_EQ (c.relativeRange.start, 0.0);
    EXPECT_EQ (c.relativeRange.end, 1.0);
}

TEST (TimeLineViewMath, InvalidRatesLeaveTheStateUnchanged)
{
    // Only the frame's start has an unusable rate, 0.5. The whole state is compared afterwards, so
    // a partly applied zoom would fail too.
    auto c = state (at48k (0, 48000), { { 0, 0.5 }, { 48000, fs } }, 0.2, 0.6);
    const auto before = c;
    TimeLineViewMath::computeTimeGrid (c, zoom (10, 0, true, 100));
    EXPECT_EQ (c, before);
}

TEST (AnimationContextRel, StoredFormRoundTripsAndReadsLeniently)
{
    AnimationContextRel value;
    value.currentTime = { 5, fs };
    value.contentRange = at48k (10, 20);
    value.scrollRange = at48k (0, 400);
    value.relativeRange = { 0.25, 0.75 };
    const auto stored = juce::VariantConverter<AnimationContextRel>::toVar (value);
    EXPECT_EQ (juce::VariantConverter<AnimationContextRel>::fromVar (stored), value);

    // An array of plain numbers doesn't have the stored layout and reads as a default state.
    EXPECT_EQ (juce::VariantConverter<AnimationContextRel>::fromVar (juce::Array<juce::var> { 1, 2, 3, 4 }),
               AnimationContextRel {});

    // This pointer reaches into the array that stored holds, so the edits below change stored
    // itself and must follow the round trip.
    auto* parts = stored.getArray();
    // The content range is stored backwards, 100 before 50, and is read with its ends in order.
    parts->getReference (2) = juce::Array<juce::var> { juce::Array<juce::var> { 100, 100.0 }, juce::Array<juce::var> { 50, 100.0 } };
    // A relative range with one number instead of two is dropped as a whole: the start becomes 0,
    // not 0.25.
    parts->getReference (4) = juce::Array<juce::var> { 0.25 };
    const auto read = juce::VariantConverter<AnimationContextRel>::fromVar (stored);
    EXPECT_EQ (read.contentRange, (TimeRange { { 50, 100.0 }, { 100, 100.0 } }));
    EXPECT_EQ (read.relativeRange.start, 0.0);
    EXPECT_EQ (read.relativeRange.end, 0.0);
}

} // namespace
