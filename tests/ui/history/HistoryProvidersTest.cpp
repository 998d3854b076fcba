// The history data providers over real measuring units fed on the test's thread (and, in the
// threaded test, on a worker while the layers read).

#include "HistoryTestSupport.h"
#include "engine/units/UnitTestSupport.h"
#include "ui/history/LoudnessInstantaneousValueProvider.h"
#include "ui/history/LoudnessInstantaneousValueVarianceProvider.h"
#include "ui/history/NotMeasuredTimeRegionsProvider.h"
#include "ui/history/PrerollTimeRegionProvider.h"
#include "ui/history/TruePeakLayer.h"
#include "ui/history/TruePeakOverValueProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace orvala::test;
using Point = TimeBasedValueLayer::Point;
using Kind = LoudnessInstantaneousValueProvider::ValueKind;

namespace
{
// At this rate 0.1 s is exactly 4800 samples, so hop and bucket positions are whole numbers and
// the tests can compare them with tiny tolerances or none.
constexpr double fs = 48000.0;

// Rounds to the nearest sample instead of cutting off, so a product that lands just below a whole
// number still gives the intended position: 2.6 s becomes sample 124800.
Audio::Time seconds (double s) { return { std::llround (s * fs), fs }; }
Audio::TimeRange between (double a, double b) { return { seconds (a), seconds (b) }; }

/** Stereo sines of the given levels (dBFS) and lengths (seconds), one after the other. */
juce::AudioBuffer<float> programme (const std::vector<std::pair<double, double>>& segments)
{
    return toBuffer (replicate (sineSequence (fs, segments), 2));
}

/** Feeds `signal` to the unit from `startSeconds` on. */
template <typename Unit>
void feedAt (Unit& unit, juce::AudioBuffer<float> signal, double startSeconds)
{
    // The start is handed on as a sample index. Starting later than the previous pass ended leaves
    // a gap in the unit's history, which the tests use as a pause.
    feed (unit, signal, 512, seconds (startSeconds).samples);
}

// Runs one fill with an abort flag that stays false. `step` counts samples at the range's own
// rate. The range is taken by value because the provider receives it as a modifiable reference;
// the caller's view stays as it was.
std::vector<Point> fill (TimeBasedValueLayer::DataProvider& p, Audio::TimeRange range, std::int64_t step)
{
    std::atomic<bool> abort { false };
    std::vector<Point> out;
    p.fillData (range, { step, range.start.sampleRate }, out, abort);
    return out;
}

std::vector<Audio::TimeRange> regions (TimeRegionsLayer::DataProvider& p, Audio::TimeRange range)
{
    std::atomic<bool> abort { false };
    std::vector<Audio::TimeRange> out;
    p.fillData (range, out, abort);
    return out;
}

// Asks without filling. The answer depends on the last fill of the same provider, so the order of
// `fill` and `changed` calls matters in the tests.
bool changed (TimeBasedValueLayer::DataProvider& p, Audio::TimeRange range)
{
    std::atomic<bool> abort { false };
    return p.hasChanged (range, abort);
}

struct MomentaryUnit : Audio::LoudnessMeasuringWithHistoryUnit
{
    MomentaryUnit() { init (stereoDescription(), momentaryProperties()); }
};
} // namespace

TEST (LoudnessInstantaneousValueProvider, OnePointPerBucketOfAtLeastATenthOfASecond)
{
    MomentaryUnit unit;
    feedAt (unit, programme ({ { -20.0, 1.0 }, { -30.0, 1.0 } }), 0.0);
    LoudnessInstantaneousValueProvider mean (unit, Kind::mean), largest (unit, Kind::maximum);

    // A step of 64 samples still gives buckets of 0.1 s: one point per history entry.
    const auto fine = fill (mean, between (0.5, 1.5), 64);
    // Makes sure the loop below really compares neighbours; with fewer than two points it would
    // pass without checking anything.
    ASSERT_GT (fine.size(), 5u);
    for (std::size_t i = 1; i < fine.size(); ++i)
        EXPECT_NEAR ((double) (fine[i].position - fine[i - 1].position) / fs, 0.1, 1.0e-9);

    // A step of 0.4 s combines four entries: their mean, or their maximum.
    std::vector<double> entries;
    {
        const auto slice = unit.readHistory (between (0.0, 3.0));
        for (const auto& e : slice)
            entries.push_back (e.value);
    }
    const auto coarse = fill (mean, between (0.0, 2.0), 19200);
    const auto coarseMax = fill (largest, between (0.0, 2.0), 19200);
    ASSERT_EQ (coarse.size(), coarseMax.size());
    // Four points or more leave at least two inner buckets for the comparison below, which skips
    // the first and the last.
    ASSERT_GT (coarse.size(), 3u);

    // Entries lie 0.1 s apart from the first block's end on; each bucket of 0.4 s holds those
    // whose time rounds to it.
    for (std::size_t i = 1; i + 1 < coarse.size(); ++i)
    {
        // Index of the bucket, found by the same rounding as for the entries: a point at sample
        // 38400 is 0.8 s, so bucket 2. An entry at 0.7 s gives 1.75 and one at 0.9 s gives 2.25,
        // and both round to 2 as well.
        const auto bucket = std::llround ((double) coarse[i].position / fs / 0.4);
        double sum = 0.0, top = -1000.0;
        int count = 0;
        // Reads past the 2 s of signal, so no entry at the end is missed.
        const auto slice = unit.readHistory (between (0.0, 3.0));
        for (const auto& e : slice)
        {
            if (std::llround (e.time.getSeconds() / 0.4) == bucket)
            {
                sum += e.value;
                top = std::max (top, (double) e.value);
                ++count;
            }
        }
        // The expected mean is the plain average of the stored levels, not of their energies. If
        // no entry fell into the bucket, 0 / 0 would give NaN and the check would fail.
        EXPECT_NEAR (coarse[i].value, sum / count, 1.0e-9) << i;
        // A maximum is one of the stored values, picked and not calculated, so it has to match
        // exactly, while the mean may differ by rounding.
        EXPECT_EQ (coarseMax[i].value, top) << i;
        EXPECT_FALSE (coarse[i].breakAfter);
    }
}

TEST (LoudnessInstantaneousValueProvider, BreaksTheCurveAtAGapAndKeepsTwoHopsAround)
{
    MomentaryUnit unit;
    feedAt (unit, programme ({ { -20.0, 2.0 } }), 0.0);
    feedAt (unit, programme ({ { -20.0, 2.0 } }), 5.0); // paused from 2 s to 5 s
    LoudnessInstantaneousValueProvider provider (unit, Kind::mean);

    // 4096 samples are about 0.085 s, less than the smallest bucket, so the points lie 0.1 s apart
    // here too.
    const auto points = fill (provider, between (0.0, 8.0), 4096);
    const auto gap = std::find_if (points.begin(), points.end(), [] (const Point& p) { return p.breakAfter; });
    ASSERT_NE (gap, points.end());
    EXPECT_LE ((double) gap->position / fs, 2.0);
    // The break belongs to the last point before the pause, so a point must follow it; this is
    // checked before that point is read.
    ASSERT_NE (gap + 1, points.end());
    EXPECT_GE ((double) (gap + 1)->position / fs, 5.0);
    // Only the pause breaks the curve: the last point, with nothing measured after it, carries no
    // break.
    EXPECT_EQ (std::count_if (points.begin(), points.end(), [] (const Point& p) { return p.breakAfter; }), 1);

    // A window of 1.0 .. 1.5 s brings points from 0.8 s to 1.7 s (two hops of 0.1 s around it).
    const auto window = fill (provider, between (1.0, 1.5), 64);
    // Taking the front or back of an empty vector is undefined, so this has to stop the test
    // first.
    ASSERT_FALSE (window.empty());
    EXPECT_NEAR ((double) window.front().position / fs, 0.8, 1.0e-9);
    EXPECT_NEAR ((double) window.back().position / fs, 1.7, 1.0e-9);

    // Beyond the measured span there is nothing.
    EXPECT_TRUE (fill (provider, between (20.0, 22.0), 64).empty());
}

TEST (LoudnessInstantaneousValueProvider, ReportsAChangeOnlyWhenTheResultWouldDiffer)
{
    MomentaryUnit unit;
    LoudnessInstantaneousValueProvider provider (unit, Kind::mean);
    const auto view = between (0.0, 10.0);
    EXPECT_FALSE (changed (provider, view)) << "a unit without a current time";

    feedAt (unit, programme ({ { -20.0, 2.0 } }), 0.0);
    EXPECT_TRUE (changed (provider, view)) << "nothing stored yet";
    (void) fill (provider, view, 4096);
    // The fill above recorded what it was made from; the same range over an unchanged unit
    // therefore needs no new one.
    EXPECT_FALSE (changed (provider, view));
    EXPECT_TRUE (changed (provider, between (0.0, 11.0))) << "another range";

    // The measurement moves on inside the view; outside it, it does not matter.
    feedAt (unit, programme ({ { -20.0, 0.5 } }), 2.0);
    // The new half second runs from 2 s to 2.5 s, inside the 0 to 10 s last filled.
    EXPECT_TRUE (changed (provider, view));
    (void) fill (provider, view, 4096);
    EXPECT_FALSE (changed (provider, between (0.0, 10.0)));
    feedAt (unit, programme ({ { -20.0, 0.5 } }), 20.0);
    // The unit did measure more, but from 20 s to 20.5 s, so a fill of this view would give the
    // same points.
    EXPECT_FALSE (changed (provider, between (0.0, 10.0)));

    // A reset of the unit starts over.
    juce::Thread::sleep (2);
    unit.reset();
    EXPECT_TRUE (changed (provider, view));
}

TEST (TruePeakOverValueProvider, MarksOnlyOversAndRefillsOnAThresholdChange)
{
    Audio::TruePeakMeasuringWithHistoryUnit unit;
    unit.init (stereoDescription(), {});
    // Quiet, then over -1 dBTP from 1 s to 1.5 s, then quiet again.
    feedAt (unit, programme ({ { -12.0, 1.0 }, { -0.5, 0.5 }, { -12.0, 1.0 } }), 0.0);

    TruePeakOverValueProvider provider (unit);
    provider.setOverThreshold (-1.0f);
    const auto view = between (0.0, 2.5);

    // The true-peak step is used as it is (0.05 s here): overs only, one per 0.1 s block.
    const auto points = fill (provider, view, 2400);
    ASSERT_FALSE (points.empty());
    for (const auto& p : points)
    {
        EXPECT_GE (p.value, -1.0);
        EXPECT_GE ((double) p.position / fs, 1.0);
        // The loud part ends at 1.5 s; the limit leaves room for one further block of 0.1 s.
        EXPECT_LE ((double) p.position / fs, 1.6);
    }
    // 0.5 s of overs in blocks of 0.1 s make five points.
    EXPECT_EQ (points.size(), 5u);

    EXPECT_FALSE (changed (provider, view));
    provider.setOverThreshold (-1.005f);
    EXPECT_FALSE (changed (provider, view)) << "0.005 dB";
    // Compared with the -1.0 used by the last fill, this is 0.01 dB away and counts as a change,
    // while the 0.005 dB before did not.
    provider.setOverThreshold (-0.99f);
    EXPECT_TRUE (changed (provider, view)) << "0.01 dB";

    // Above every true peak: nothing is marked.
    provider.setOverThreshold (0.0f);
    EXPECT_TRUE (fill (provider, view, 2400).empty());
}

TEST (LoudnessInstantaneousValueVarianceProvider, BandsTheCurveOverItsTrailingWindow)
{
    MomentaryUnit unit;
    feedAt (unit, programme ({ { -30.0, 2.0 }, { -15.0, 2.0 } }), 0.0);
    feedAt (unit, programme ({ { -20.0, 1.0 } }), 8.0); // after a pause

    // The variance provider owns the curve provider it reads. The curve to compare with comes from
    // a second provider on the same unit, so the two fills do not share a provider's state.
    LoudnessInstantaneousValueVarianceProvider variance (std::make_unique<LoudnessInstantaneousValueProvider> (unit, Kind::mean), 3000.0f);
    LoudnessInstantaneousValueProvider curve (unit, Kind::mean);

    std::atomic<bool> abort { false };
    std::vector<TimeBasedRangeLayer::Range> band;
    auto view = between (0.0, 9.0);
    variance.fillData (view, { 4096, fs }, band, abort);
    // Starts 3 s before the view because the band needs the curve that far back for its trailing
    // window. Nothing was measured before 0 s, and with equal ranges the two results can be paired
    // by index.
    const auto points = fill (curve, between (-3.0, 9.0), 4096);
    ASSERT_EQ (band.size(), points.size());

    for (std::size_t i = 0; i < band.size(); ++i)
    {
        EXPECT_EQ (band[i].position, points[i].position);
        EXPECT_LE (band[i].minValue, points[i].value);
        EXPECT_GE (band[i].maxValue, points[i].value);

        if (points[i].breakAfter)
        {
            EXPECT_EQ (band[i].minValue, band[i].maxValue) << "no height where the curve breaks";
        }
    }

    // Early in the loud part the window still reaches back into the quiet part.
    const auto at2_5 = std::find_if (band.begin(), band.end(), [] (const TimeBasedRangeLayer::Range& r) { return r.position >= seconds (2.6).samples; });
    ASSERT_NE (at2_5, band.end());
    EXPECT_LT (at2_5->minValue, -25.0);
    EXPECT_GT (at2_5->maxValue, -17.0);
}

TEST (NotMeasuredTimeRegionsProvider, ShadesWhatTheUnitDidNotMeasure)
{
    MomentaryUnit unit;
    NotMeasuredTimeRegionsProvider provider (unit);
    EXPECT_TRUE (regions (provider, between (0.0, 30.0)).empty()) << "nothing measured";

    feedAt (unit, programme ({ { -20.0, 10.0 } }), 10.0);
    const auto measured = unit.copyModifiedRanges();
    ASSERT_EQ (measured.size(), 1u);
    // The expected regions are built from these measured bounds and not from 10 s and 20 s, so the
    // tolerances below do not carry over into the exact comparison.
    const auto m = measured.front();
    EXPECT_NEAR (m.start.getSeconds(), 10.0, 0.5);
    EXPECT_NEAR (m.end.getSeconds(), 20.0, 0.1);

    // The view minus the measured span, in time order: one region before it and one after.
    EXPECT_EQ (regions (provider, between (0.0, 30.0)),
               (std::vector<Audio::TimeRange> { { seconds (0.0), m.start }, { m.end, seconds (30.0) } }));
    EXPECT_TRUE (regions (provider, between (12.0, 18.0)).empty());

    // A stretch at the view's end shorter than 0.2 s is left out; one of 0.25 s is shown.
    const auto endAfter = [&] (double s) { return Audio::TimeRange { seconds (12.0), { m.end.samples + std::llround (s * fs), fs } }; };
    EXPECT_TRUE (regions (provider, endAfter (0.1)).empty());
    EXPECT_EQ (regions (provider, endAfter (0.25)).size(), 1u);
}

TEST (PrerollTimeRegionProvider, ShadesFromTheTimeLineToTheNextValidResult)
{
    Audio::RealtimeParameters published;
    PrerollTimeRegionProvider provider (published);
    const auto view = between (0.0, 10.0);
    std::atomic<bool> abort { false };
    // `hasChanged` takes a modifiable reference, which the constant `view` cannot bind to.
    auto copy = view;
    EXPECT_FALSE (provider.hasChanged (copy, abort)) << "no time line yet";

    published.hostTime.value.store (seconds (1.0));
    published.nextValidResultTime.value.store (seconds (3.0));
    EXPECT_TRUE (provider.hasChanged (copy, abort));
    EXPECT_EQ (regions (provider, view), (std::vector<Audio::TimeRange> { between (1.0, 3.0) }));
    // `regions` has just filled the provider with these two times, so there is nothing new to
    // report.
    EXPECT_FALSE (provider.hasChanged (copy, abort));

    published.hostTime.value.store (seconds (2.0));
    EXPECT_EQ (regions (provider, view), (std::vector<Audio::TimeRange> { between (2.0, 3.0) }));

    published.hostTime.value.store (seconds (3.5));
    // The last fill gave a region from 2 s to 3 s, which has now vanished; that is a change too.
    EXPECT_TRUE (provider.hasChanged (copy, abort));
    EXPECT_TRUE (regions (provider, view).empty()) << "the time line passed the next valid result";

    // Both times outside the view: no change.
    published.hostTime.value.store (seconds (20.0));
    published.nextValidResultTime.value.store (seconds (22.0));
    // The last fill was empty, and a region from 20 s to 22 s would leave this view empty as well.
    EXPECT_FALSE (provider.hasChanged (copy, abort));
}

TEST (HistoryProvidersThreaded, AWorkerAppendsToTheUnitsWhileTheLayersRead)
{
    ensureJuceStarted();
    // The units are declared before the view, so they are destroyed after it and outlive the
    // layers' providers that read them.
    MomentaryUnit momentary;
    Audio::TruePeakMeasuringWithHistoryUnit truePeak;
    truePeak.init (stereoDescription(), {});

    LayeredTimeLineView view;
    view.setVisible (true);
    view.setBounds (0, 0, 300, 100);
    auto tp = std::make_unique<TruePeakOverValueProvider> (truePeak);
    // Lies between the two levels of the signal, so the -3 dB half gives overs and the -20 dB half
    // does not.
    tp->setOverThreshold (-6.0f);
    view.addLayer (std::make_unique<TimeRegionsLayer> ("notMeasuredRegions", std::make_unique<NotMeasuredTimeRegionsProvider> (momentary)));
    view.addLayer (std::make_unique<TimeBasedRangeLayer> ("variance", std::make_unique<LoudnessInstantaneousValueVarianceProvider> (
                                                                         std::make_unique<LoudnessInstantaneousValueProvider> (momentary, Kind::mean), 3000.0f)));
    view.addLayer (std::make_unique<TimeBasedValueLayer> ("momentary", std::make_unique<LoudnessInstantaneousValueProvider> (momentary, Kind::mean)));
    view.addLayer (std::make_unique<TruePeakLayer> ("truepeak", std::move (tp)));

    auto signal = programme ({ { -20.0, 0.5 }, { -3.0, 0.5 } });
    std::atomic<bool> stop { false };
    std::atomic<std::int64_t> position { 0 };

    // Feeds both units without waiting for real time, so the position runs ahead much faster than
    // the clock.
    std::thread worker ([&]
    {
        while (! stop)
        {
            for (int offset = 0; offset < signal.getNumSamples() && ! stop; offset += 512)
            {
                // The signal's 48000 samples are no multiple of 512; the last block of each pass
                // has only 384.
                const ProcessingBlock block { &signal, offset, std::min (512, signal.getNumSamples() - offset) };
                // Both units get the block's position before they process it, so their histories
                // stay on the same time line.
                momentary.setCurrentTime (position, fs);
                truePeak.setCurrentTime (position, fs);
                momentary.process (block);
                truePeak.process (block);
                position += block.numSamples;
            }

            // Now and then a pause: a new measured span.
            position += 48000;
        }
    });

    // The message thread follows the measurement and paints, as the editor does.
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < until)
    {
        // Read once, so both ends of the range come from the same position although the worker
        // moves on.
        const auto now = position.load();
        // Shows the last ten seconds; the start is held at 0 until that much has passed.
        view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (std::max<std::int64_t> (0, now - 10 * 48000), now)));
        (void) render (view);
        pumpMessages (15);
    }

    stop = true;
    // Must come before the assertion below, which may leave the test early: destroying a thread
    // that was not joined ends the program.
    worker.join();

    auto* curve = dynamic_cast<TimeBasedValueLayer*> (view.findLayer ("momentary"));
    ASSERT_NE (curve, nullptr);
    // The points are delivered through the message loop, so the last ones may still be under way
    // when the worker has stopped.
    EXPECT_TRUE (pumpUntil ([&] { return ! curve->getPoints().empty(); }));
}
