#include "HistoryTestSupport.h"
#include "ui/history/InspectionLayer.h"
#include "ui/history/TruePeakLayer.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Point = TimeBasedValueLayer::Point;

namespace
{
constexpr double fs = 48000.0;
const juce::Colour cursorBlue (0xff0000ff);

Point at (double seconds, double value) { return { value, (std::int64_t) std::llround (seconds * fs), fs, false }; }
Audio::Time time (double seconds) { return { (std::int64_t) std::llround (seconds * fs), fs }; }

/** A 1000 x 300 history over 0..10 s with a momentary and a short-term curve, a true-peak layer
    and the inspection layer on top, its sources registered as the editor does. */
struct Inspected
{
    Inspected()
    {
        ensureJuceStarted();
        view.setVisible (true);
        view.setBounds (0, 0, 1000, 300);

        const auto curve = [this] (const char* name, std::vector<Point> points, bool overs = false) -> TimeBasedValueLayer*
        {
            auto provider = std::make_unique<FixedValueProvider> (points, log);
            std::unique_ptr<TimeBasedValueLayer> layer;
            if (overs)
                layer = std::make_unique<TruePeakLayer> (name, std::move (provider));
            else
                layer = std::make_unique<TimeBasedValueLayer> (name, std::move (provider));
            layer->setScaleDescription (levelScale());
            auto* raw = layer.get();
            view.addLayer (std::move (layer));
            return raw;
        };

        momentary = curve ("momentary", { at (1.0, -20.0), at (2.0, -23.456), at (5.0, -30.0) });
        shortTerm = curve ("shorterm", { at (2.0, -25.0), at (5.0, -10.0) });
        truePeak = curve ("truepeak", { at (2.02, 0.5) }, true);

        auto layer = std::make_unique<InspectionLayer> ("inspection");
        inspection = layer.get();
        inspection->setScaleDescription (levelScale());
        inspection->addDataSource (shortTerm, "S", -1.0);
        inspection->addDataSource (momentary, "M", -1.0);
        inspection->addDataSource (truePeak, "TP", 0.05);
        view.addLayer (std::move (layer));

        view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (rangeAt (0, (std::int64_t) (10 * fs))));
        pumpUntil ([this] { return momentary->getPoints().size() == 3 && shortTerm->getPoints().size() == 2 && truePeak->getPoints().size() == 1; });
    }

    juce::String row (const char* key) const
    {
        const auto& rows = inspection->getLegend()->getRows();
        return rows.count (key) != 0 ? rows.at (key).valueText : juce::String ("missing");
    }

    void inspectAt (double seconds) { inspection->setValue (InspectionLayer::ViewableIDs::inspectionTime, toVar (time (seconds))); }

    ScopedLatoLookAndFeel lato;
    std::shared_ptr<ProviderLog> log = std::make_shared<ProviderLog>();
    LayeredTimeLineView view;
    TimeBasedValueLayer* momentary = nullptr;
    TimeBasedValueLayer* shortTerm = nullptr;
    TimeBasedValueLayer* truePeak = nullptr;
    InspectionLayer* inspection = nullptr;
};
} // namespace

TEST (InspectionLayer, TheLegendShowsEverySourceAtTheInspectedMoment)
{
    Inspected i;
    i.inspectAt (2.0);

    // One row per source, in the order of their names; values with one decimal, six wide.
    const auto& rows = i.inspection->getLegend()->getRows();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows.begin()->first, "momentary");
    EXPECT_EQ (rows.at ("momentary").label, "M");
    EXPECT_EQ (i.row ("momentary"), " -23.5");
    EXPECT_EQ (i.row ("shorterm"), " -25.0");
    EXPECT_EQ (i.row ("truepeak"), "   0.5") << "within 0.05 s";
    EXPECT_EQ (rows.at ("momentary").unit, "LUFS");
    EXPECT_FALSE (i.inspection->isFollowingMouse());
    EXPECT_TRUE (i.inspection->isCursorValid());
    EXPECT_EQ (countPixels (render (i.view), { 0, 0, 1000, 300 }, cursorBlue, 30), 0) << "no cursor while the mouse is elsewhere";

    // Without a value near the moment a row shows an en dash.
    i.inspectAt (8.5);
    EXPECT_EQ (i.row ("momentary"), juce::String (juce::CharPointer_UTF8 ("     \xe2\x80\x93")));
    EXPECT_EQ (i.row ("truepeak"), juce::String (juce::CharPointer_UTF8 ("     \xe2\x80\x93")));

    // A moment outside the shown range changes nothing.
    i.inspectAt (12.0);
    EXPECT_EQ (i.row ("truepeak"), juce::String (juce::CharPointer_UTF8 ("     \xe2\x80\x93")));
}

TEST (InspectionLayer, SearchWindowsOfTheSources)
{
    Inspected i;

    // The implicit tolerance of 1 s: a value 0.9 s away counts, 1.1 s away does not.
    i.inspectAt (2.9);
    EXPECT_EQ (i.row ("momentary"), " -23.5");
    i.inspectAt (3.1);
    EXPECT_EQ (i.row ("shorterm"), juce::String (juce::CharPointer_UTF8 ("     \xe2\x80\x93")));

    // Unless one pixel spans more: 10 s on 5 pixels is 2 s per pixel.
    i.view.setBounds (0, 0, 5, 300);
    i.inspectAt (3.11);
    EXPECT_EQ (i.row ("shorterm"), " -25.0");
    i.view.setBounds (0, 0, 1000, 300);

    // The layers fetch their points for the new width on their own threads; the narrow fetch
    // may have moved the true peak into its two-second bucket, so wait for the wide one.
    ASSERT_TRUE (pumpUntil ([&] { const auto p = i.truePeak->getPoints(); return p.size() == 1 && p[0].position == at (2.02, 0.0).position; }));

    // The true-peak source's own tolerance of 0.05 s.
    i.inspectAt (2.06);
    EXPECT_EQ (i.row ("truepeak"), "   0.5");
    i.inspectAt (2.08);
    EXPECT_EQ (i.row ("truepeak"), juce::String (juce::CharPointer_UTF8 ("     \xe2\x80\x93")));
    i.inspection->setValue (InspectionLayer::ViewableIDs::implicitSearchToleranceInSec, 0.5);
    i.inspectAt (2.6);
    EXPECT_EQ (i.row ("momentary"), juce::String (juce::CharPointer_UTF8 ("     \xe2\x80\x93")));
}

TEST (InspectionLayer, ASourceThatGoesIsSkipped)
{
    Inspected i;
    auto log = std::make_shared<ProviderLog>();
    {
        TimeBasedValueLayer gone ("gone", std::make_unique<FixedValueProvider> (std::vector<Point> {}, log));
        i.inspection->addDataSource (&gone, "G", -1.0);
        i.inspection->addDataSource (nullptr, "N", -1.0);
    }
    i.inspectAt (2.0);
    EXPECT_EQ (i.row ("momentary"), " -23.5");
    EXPECT_EQ (i.inspection->getLegend()->getRows().count ("gone"), 0u);
}

TEST (InspectionLayer, TimeLabelsCountFromTheReference)
{
    Inspected i;
    EXPECT_EQ (i.inspection->timeLabelFor (time (65.35)), "00:01:05:3");
    i.inspection->setValue (InspectionLayer::ViewableIDs::referenceTime, toVar (time (10.0)));
    EXPECT_EQ (i.inspection->timeLabelFor (time (10.0 + 3725.0)), "01:02:05:0");
    EXPECT_EQ (i.inspection->timeLabelFor (time (10.0 - 360000.0)), "100:00:00:0") << "the distance, without sign";
}

TEST (InspectionLayer, TheCursorFollowsTheMouseAndSnapsWithAlt)
{
    Inspected i;
    ScopedDesktopWindow window (i.view);
    MouseDriver mouse (i.view);

    // Over the layer at 5 s: the cursor at the mouse, its time box to the left of it.
    mouse.moveTo ({ 500, 150 });
    ASSERT_TRUE (i.inspection->isFollowingMouse());
    EXPECT_EQ (i.inspection->timeAtMousePosition(), time (5.0));
    EXPECT_TRUE (i.inspection->isCursorValid());
    auto image = renderToPng (i.view, "plain");
    EXPECT_TRUE (pixelIs (image, { 500, 280 }, cursorBlue, 30)) << "the cursor line";
    EXPECT_TRUE (pixelIs (image, { 440, 132 }, cursorBlue, 30)) << "the box, 20 pixels above the mouse and left of it";
    EXPECT_GT (countPixelsUnlike (image, { 420, 132, 78, 20 }, cursorBlue, 60), 10) << "its time label";
    EXPECT_EQ (i.row ("shorterm"), " -10.0") << "the legend follows the mouse";

    // Near the left edge the box opens to the right; near the top its top is the mouse.
    mouse.moveTo ({ 1, 150 });
    EXPECT_TRUE (pixelIs (render (i.view), { 30, 132 }, cursorBlue, 30));
    mouse.moveTo ({ 500, 10 });
    EXPECT_TRUE (pixelIs (render (i.view), { 440, 12 }, cursorBlue, 30));

    // Alt (the window system reports the modifier keys with every mouse event, so the test sets
    // them after moving): the horizontal line locks onto the curve nearest to the mouse height,
    // the short-term curve at -10 for a mouse near the top.
    mouse.moveTo ({ 500, 20 });
    i.inspection->modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier));
    i.inspection->refresh();
    EXPECT_TRUE (i.inspection->isSnapValid());
    EXPECT_EQ (i.inspection->getSnapValue(), -10.0);
    image = renderToPng (i.view, "snap");
    EXPECT_EQ (countPixels (image, { 150, 50, 300, 1 }, cursorBlue, 30), 300) << "the line at -10 LUFS (right of the legend)";

    // Locked: a scale on which the momentary value (-30) lies nearest to the mouse keeps it.
    tulmar::ScaleDescription narrow;
    narrow.addPoint ({ -31.0f, 0.0f });
    narrow.addPoint ({ -29.0f, 1.0f });
    narrow.setText ("LUFS");
    i.inspection->setScaleDescription (narrow);
    EXPECT_EQ (i.inspection->getSnapValue(), -10.0) << "locked";
    i.inspection->modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier));
    i.inspection->refresh();
    EXPECT_EQ (i.inspection->getSnapValue(), -30.0) << "a new press of the keys takes the nearest again";
    i.inspection->setScaleDescription (levelScale());

    // Control and alt: a crosshair at the mouse height.
    mouse.moveTo ({ 500, 200 });
    i.inspection->modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier));
    image = render (i.view);
    EXPECT_EQ (countPixels (image, { 150, 200, 300, 1 }, cursorBlue, 30), 300);

    // Leaving the layer ends the mode; the cursor is no longer drawn.
    mouse.moveTo ({ 1200, 200 });
    EXPECT_EQ (i.inspection->getCursorMode(), InspectionLayer::CursorMode::plain);
    EXPECT_FALSE (i.inspection->isFollowingMouse());
    EXPECT_EQ (countPixels (render (i.view), { 0, 0, 1000, 300 }, cursorBlue, 30), 0);
}
