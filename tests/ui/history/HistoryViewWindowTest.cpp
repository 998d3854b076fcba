// A measured minute through the real engine, offline, shown in the history view and its
// overview: grid and time labels, the momentary and short-term curves, the variance band, a
// stretch not measured, the pre-roll, the integrated-loudness line with its boxes, true-peak
// overs and the play head. The test writes the PNG and probes what it can compute.

#include "HistoryScene.h"
#include "support/GuiTestSupport.h"
#include "engine/PluginProcessor.h"
#include "engine/interface/Engine.h"
#include "support/MessageLoop.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;

namespace
{
constexpr double fs = 48000.0;

Audio::Time at (double seconds) { return { std::llround (seconds * fs), fs }; }

/** Programme-like stereo audio: pink noise whose level moves every few seconds, with short dips,
    and three brief tone bursts near full scale (over -1 dBTP whatever the gain). */
std::array<std::vector<float>, 2> programme (double seconds, double gainDb)
{
    const auto n = (std::size_t) (seconds * fs);
    std::array<std::vector<float>, 2> channels { pinkNoise (n, -20.0, 7), pinkNoise (n, -20.0, 8) };
    const double levels[] = { -6.0, 0.0, -4.0, 2.0, -9.0, -2.0, 1.0, -5.0, -1.0, -7.0 };
    double gain = 0.0;

    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / fs;
        const double target = levels[(std::size_t) (t / 3.0) % 10] + (std::fmod (t, 7.3) < 0.35 ? -25.0 : 0.0);
        gain += (target - gain) * 0.0005; // about 40 ms to follow a change
        const bool burst = std::fmod (t, 20.0) > 9.0 && std::fmod (t, 20.0) < 9.01;

        for (auto& c : channels)
            c[i] = burst ? 0.97f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t)
                         : c[i] * (float) dbToGain (gain + gainDb);
    }

    return channels;
}

/** Plays stretches of `audio` at the given host times: [start of audio, start on the time line,
    seconds]. */
struct Stretch { double from, at, seconds; };

void play (Audio::PluginProcessor& processor, TestPlayHead& head, const std::array<std::vector<float>, 2>& audio,
           std::initializer_list<Stretch> stretches)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (const auto& s : stretches)
    {
        head.timeInSamples = at (s.at).samples;
        const auto first = (std::size_t) at (s.from).samples;

        for (std::size_t done = 0; done + 512 <= (std::size_t) at (s.seconds).samples; done += 512)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, audio[(std::size_t) c].data() + first + done, 512);

            processor.processBlock (buffer, midi);
            head.timeInSamples += 512;
        }
    }
}

/** Measures the minute with a fresh processor; returns its integrated loudness. */
double measure (Audio::PluginProcessor& processor, TestPlayHead& head, const std::array<std::vector<float>, 2>& audio)
{
    head.playing = true;
    processor.setPlayHead (&head);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (fs, 512);
    processor.prepareToPlay (fs, 512);
    processor.getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);

    // 0..36 s, a jump to 40..62 s, a jump to 63..65 s: two stretches not measured and a pre-roll
    // at the end (the short-term results are valid again three seconds after the last jump).
    play (processor, head, audio, { { 0.0, 0.0, 36.0 }, { 36.0, 40.0, 22.0 }, { 58.0, 63.0, 2.0 } });
    return (double) processor.getEngine().getRealtimeParameters().integrated.value.load();
}
} // namespace

TEST (HistoryViewWindow, AMeasuredMinuteInTheHistoryAndItsOverview)
{
    ensureJuceStarted();

    // Level the programme to -23 LUFS integrated. The bursts keep their level, so loudness does
    // not quite follow the gain: starting from the gain found before, the secant method gets
    // there in a round or two when anything changed.
    double gainDb = -4.89, integrated = 0.0, previousGain = 0.0, previousIntegrated = 0.0;
    std::unique_ptr<Audio::PluginProcessor> measured;
    TestPlayHead head;

    for (int round = 0; round < 4 && (round == 0 || std::abs (integrated + 23.0) >= 0.05); ++round)
    {
        if (round > 0)
        {
            const double slope = round == 1 ? 1.0 : (integrated - previousIntegrated) / (gainDb - previousGain);
            previousGain = gainDb;
            previousIntegrated = integrated;
            gainDb += (-23.0 - integrated) / slope;
        }

        measured = std::make_unique<Audio::PluginProcessor> (false);
        integrated = measure (*measured, head, programme (60.0, gainDb));
    }

    ASSERT_NEAR (integrated, -23.0, 0.05);
    auto& processor = *measured;

    auto& engine = processor.getEngine();
    const HistorySources sources { engine.getIntegratedMomentaryUnit(), engine.getRangeShortTermUnit(), engine.getTruePeakUnit(),
                                   engine.getRealtimeParameters() };
    ScopedLatoLookAndFeel lato;
    HistoryScene scene (sources, 900, 300, 60, [&lato] (const juce::Font& f) { return lato.get().getTypefaceForFont (f); });

    const auto playHead = engine.getRealtimeParameters().hostTime.value.load();
    ASSERT_NEAR (playHead.getSeconds(), 65.0, 0.02);
    const Audio::TimeRange detailed { at (20.0), at (67.0) }, whole { at (0.0), at (67.0) };
    scene.show (detailed, whole, playHead, integrated);

    auto& momentary = scene.layer<TimeBasedValueLayer> ("momentary");
    auto& shortTerm = scene.layer<TimeBasedValueLayer> ("shorterm");
    auto& overs = scene.layer<TruePeakLayer> ("truepeak");
    auto& band = scene.layer<TimeBasedRangeLayer> ("variance");
    auto& notMeasured = scene.layer<TimeRegionsLayer> ("notMeasuredRegions");
    auto& preroll = scene.layer<TimeRegionsLayer> ("preFillTimePosition");
    ASSERT_TRUE (pumpUntil ([&]
    {
        return ! momentary.getPoints().empty() && ! shortTerm.getPoints().empty() && ! overs.getPoints().empty()
            && ! band.getRecords().empty() && notMeasured.getRegions().size() >= 2 && ! preroll.getRegions().empty()
            && ! scene.layer<TimeBasedValueLayer> ("shorterm", true).getPoints().empty();
    }));
    pumpMessages (100);

    const auto image = renderToPng (scene);
    const auto toX = [] (double seconds) { return (int) std::lround ((seconds - 20.0) / 47.0 * 900.0); };
    const auto toY = [] (double lufs) { return (int) std::lround (300.0 * (1.0 - (lufs + 60.0) / 60.0)); };

    // A momentary point in the middle of the measured stretch: its pixel has the curve's colour.
    const auto points = momentary.getPoints();
    const auto point = *std::find_if (points.begin(), points.end(), [] (const TimeBasedValueLayer::Point& p) { return p.position >= at (50.0).samples; });
    const juce::Point<int> onCurve { toX ((double) point.position / fs), toY (point.value) };
    EXPECT_GT (countPixels (image, juce::Rectangle<int> (3, 3).withCentre (onCurve), HistoryStyle::momentary, 40), 0)
        << "momentary curve at " << onCurve.toString();

    // The integrated-loudness line at -23 LUFS, left of its first box.
    auto& line = scene.layer<TimeInvariantValueLayer> ("integrated");
    EXPECT_EQ (line.getLineY(), toY (-23.0));
    EXPECT_TRUE (pixelIs (image, { 3, line.getLineY() }, juce::Colours::white, 16)) << "the line's row";
    EXPECT_GT (countPixelsUnlike (image, { 225 - 50, line.getLineY() - 8, 100, 7 }, juce::Colour (0xff171b21), 60), 20) << "the -23.0 LUFS box";

    // The stretch from 36 s to 40 s was not measured; its shading lies over the background.
    const auto shaded = image.getPixelAt (toX (38.0), 150);
    EXPECT_GT (shaded.getBrightness(), juce::Colour (0xff171b21).getBrightness() + 0.05f) << "not measured";
    EXPECT_TRUE (pixelIs (image, { toX (38.0), toY (-23.0) + 20 }, shaded, 2)) << "no curve across the gap";

    // The pre-roll after the last jump (65 s to 66 s) in its own colour, the play head at 65 s.
    EXPECT_GT (image.getPixelAt (toX (65.5), 150).getRed(), image.getPixelAt (toX (65.5), 150).getBlue() + 40) << "pre-roll";
    const int headX = scene.layer<TimePositionLayer> ("playHeadPosition").getLinePosition();
    EXPECT_NEAR (headX, toX (65.0), 1);
    EXPECT_TRUE (pixelIs (image, { headX, 150 }, juce::Colours::white, 30)) << "play head";

    // True-peak marks in the strip at the top, at the bursts of 29 s and 53 s of the time line.
    const auto reddish = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getRed() > image.getPixelAt (x, y).getGreen() + 40 ? 1 : 0;
        return count;
    };
    for (double burst : { 29.0, 53.0 })
        EXPECT_GE (reddish ({ toX (burst) - 4, 3, 9, 8 }), 8) << "overs at " << burst;
    EXPECT_EQ (reddish ({ toX (40.0), 0, 100, 14 }), 0) << "no over elsewhere";

    // The overview: its curve, and the strip of the detailed range.
    const int overviewTop = 308;
    EXPECT_GT (countPixels (image, { 0, overviewTop, 900, 60 }, HistoryStyle::shortTerm, 60), 50) << "overview curve";
    const int stripLeft = (int) std::lround (20.0 / 67.0 * 900.0);
    EXPECT_GT (image.getPixelAt (stripLeft, overviewTop + 30).getBrightness(), 0.3f) << "view-port strip outline";
}
