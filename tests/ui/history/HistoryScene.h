/*
 * Builds two time line views, stacks layers on them and gives each curve, band or region layer a
 * data provider that reads the caller's units. The constructor does the wiring in a fixed order:
 * the style first, then the layers, then what has to find layers by name, such as the inspection
 * sources, the colours and the mark converters. Afterwards `show` pushes ranges, play head and
 * level into the views and their layers. Layer identifiers tie the parts together, as the style
 * picks colours by them too, so a renamed layer must be renamed everywhere.
 */
#pragma once

// A history view and its overview built over real measuring units as the editor builds them:
// the layers in their stacking order with their data providers, a style that tells the curves
// apart, and the view values a controller would set. Shared by the window test and the 24-hour
// benchmark.

#include "ui/history/GridLayer.h"
#include "ui/history/InspectionLayer.h"
#include "ui/history/LoudnessInstantaneousValueProvider.h"
#include "ui/history/LoudnessInstantaneousValueVarianceProvider.h"
#include "ui/history/NotMeasuredTimeRegionsProvider.h"
#include "ui/history/PrerollTimeRegionProvider.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/history/TimePositionLayer.h"
#include "ui/history/TruePeakLayer.h"
#include "ui/history/TruePeakOverValueProvider.h"
#include "ui/history/ViewPortLayer.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"

namespace orvala::test
{

/** The units and published values a history view reads. */
struct HistorySources
{
    // Only references are held here, and the providers go on reading these objects, so they must
    // outlive the scene.
    Audio::LoudnessMeasuringWithHistoryUnit& momentary;
    Audio::LoudnessMeasuringWithHistoryUnit& shortTerm;
    Audio::TruePeakMeasuringWithHistoryUnit& truePeak;
    const Audio::RealtimeParameters& published;
};

/** One colour per history layer; typefaces from `typefaces` when set. */
struct HistoryStyle : juce::LookAndFeel_V4,
                      TimeBasedValueLayer::LookAndFeelMethods,
                      TimeBasedRangeLayer::LookAndFeelMethods,
                      TimeRegionsLayer::LookAndFeelMethods
{
    using State = LayeredTimeLineView::LayerBaseView::HighlightState;

    // The band and the two region colours have a low alpha, so what lies beneath them shows
    // through; the curve colours are opaque.
    static inline const juce::Colour momentary { 0xff4fa3e0 }, shortTerm { 0xffe8b04a }, overs { 0xffff4040 },
                                      band { 0x3860c080 }, notMeasured { 0x38ffffff }, preroll { 0x50ff8000 };

    juce::FillType getCurveFill (const TimeBasedValueLayer& layer, State) override
    {
        const auto& id = layer.getIdentifier().toString();
        // The strings must match the identifiers given in `HistoryScene`, including the spelling
        // "shorterm". A layer with an unknown identifier gets the momentary colour.
        return id == "truepeak" ? overs : id == "shorterm" ? shortTerm : momentary;
    }

    juce::FillType getMarkerFill (const TimeBasedValueLayer& layer, State s) override { return getCurveFill (layer, s); }
    juce::FillType getBandFill (const TimeBasedRangeLayer&, State) override { return band; }
    // `withAlpha` replaces the band's low alpha with 0.6 and does not multiply it, so the outline
    // stands out from the fill.
    juce::FillType getOutlineFill (const TimeBasedRangeLayer&, State) override { return band.withAlpha (0.6f); }

    juce::FillType getRegionFill (const TimeRegionsLayer& layer, State) override
    {
        return layer.getIdentifier().toString() == "preFillTimePosition" ? preroll : notMeasured;
    }

    juce::FillType getOutlineFill (const TimeRegionsLayer& layer, State s) override { return getRegionFill (layer, s); }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        // An empty function compares equal to nullptr; the stock typeface lookup is used then.
        return typefaces != nullptr ? typefaces (font) : juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

    std::function<juce::Typeface::Ptr (const juce::Font&)> typefaces;
};

/** The loudness scale of the views: -60 to 0 LUFS, a point every 10 LU. */
inline tulmar::ScaleDescription historyLoudnessScale()
{
    tulmar::ScaleDescription scale;
    scale.addPoint ({ -60.0f, 0.0f });
    scale.addPoint ({ 0.0f, 1.0f });
    // Adds only the inner points, -50 to -10, as both ends are in already. -30 becomes 30 / 60 =
    // 0.5, the middle of the scale.
    for (int v = -50; v < 0; v += 10)
        scale.addPoint ({ (float) v, (float) (v + 60) / 60.0f });
    scale.setText ("LUFS");
    return scale;
}

/** The main history view over the overview, `width` wide; its style is the default look-and-feel
    while it lives. Message thread. */
class HistoryScene : public juce::Component
{
public:
    HistoryScene (const HistorySources& sources, int width, int mainHeight, int overviewHeight,
                  std::function<juce::Typeface::Ptr (const juce::Font&)> typefaces = {})
    {
        style.typefaces = std::move (typefaces);
        // The old default is already kept in `previousDefault`, which is initialised before this
        // body runs. The layers are created after this, so they find the style in place.
        juce::LookAndFeel::setDefaultLookAndFeel (&style);
        setLookAndFeel (&style);
        using Kind = LoudnessInstantaneousValueProvider::ValueKind;
        // Makes a new provider on each call, so no two layers share one, even when they read the
        // same unit.
        const auto curve = [&sources] (Audio::LoudnessMeasuringWithHistoryUnit& unit)
        {
            return std::make_unique<LoudnessInstantaneousValueProvider> (unit, Kind::mean);
        };

        auto overs = std::make_unique<TruePeakOverValueProvider> (sources.truePeak);
        overs->setOverThreshold (-1.0f);

        // The grid is split into two layers so that its lines lie beneath the curves and its time
        // labels above them.
        auto linesOnly = std::make_unique<GridLayer> ("gridHidingTimeLabels");
        linesOnly->setValue (GridLayer::ViewableIDs::hideTimeLabels, true);
        linesOnly->setValue (GridLayer::ViewableIDs::hideScaleLabels, true);
        auto labelsOnly = std::make_unique<GridLayer> ("gridTimeLabelsOnly");
        labelsOnly->setValue (GridLayer::ViewableIDs::hideGrid, true);

        // The order of these calls is the stacking order, from the bottom up. Each call moves its
        // layer into the view, so later code has to reach it through `findLayer`.
        add (main, std::move (linesOnly));
        add (main, std::make_unique<TimeRegionsLayer> ("notMeasuredRegions", std::make_unique<NotMeasuredTimeRegionsProvider> (sources.momentary)));
        add (main, std::make_unique<TimeRegionsLayer> ("preFillTimePosition", std::make_unique<PrerollTimeRegionProvider> (sources.published)));
        add (main, std::make_unique<TimeBasedRangeLayer> ("variance", std::make_unique<LoudnessInstantaneousValueVarianceProvider> (
                                                                         curve (sources.momentary), 3000.0f)));
        add (main, std::make_unique<TimeBasedValueLayer> ("momentary", curve (sources.momentary)));
        add (main, std::make_unique<TimeBasedValueLayer> ("shorterm", curve (sources.shortTerm)));
        add (main, std::make_unique<TruePeakLayer> ("truepeak", std::move (overs)));
        add (main, std::make_unique<TimeInvariantValueLayer> ("integrated"));
        add (main, std::move (labelsOnly));
        add (main, std::make_unique<TimePositionLayer> ("playHeadPosition"));

        auto inspection = std::make_unique<InspectionLayer> ("inspection");
        // The inspection layer gets pointers to layers owned by `main`, so those must have been
        // added before this point; `layer` would dereference null otherwise.
        inspection->addDataSource (&layer<TimeBasedValueLayer> ("shorterm"), "S", -1.0);
        inspection->addDataSource (&layer<TimeBasedValueLayer> ("momentary"), "M", -1.0);
        inspection->addDataSource (&layer<TimeBasedValueLayer> ("truepeak"), "TP", 0.05);
        inspection->setValue (InspectionLayer::ViewableIDs::showLegend, true);
        inspection->setColour (InspectionLayer::cursorColourId, juce::Colour (0xff3a6ea5));
        add (main, std::move (inspection));

        // `add` gave this layer the loudness scale like the others. It is replaced here by the
        // same points with another unit text, which must therefore come after the `add`.
        auto truePeakScale = historyLoudnessScale();
        truePeakScale.setText ("dBTP");
        main.findLayer ("truepeak")->setScaleDescription (truePeakScale);
        // Keeps the overs in a strip of 14 pixels at the top. The strip is worked out from the
        // owner's current bounds, so it follows the view's width.
        main.setLayerBoundsFunction ("truepeak", [] (const LayeredTimeLineView::LayerBaseView& l)
                                     { return l.getOwner()->getLocalBounds().removeFromTop (14); });

        // The overview has layers and providers of its own. Identifiers may repeat those in
        // `main`, because each view searches only its own layers.
        add (overview, std::make_unique<TimeBasedValueLayer> ("shorterm", curve (sources.shortTerm)));
        add (overview, std::make_unique<TimePositionLayer> ("playHeadPosition"));
        add (overview, std::make_unique<ViewPortLayer> ("subRegion"));

        for (auto* view : { &main, &overview })
        {
            view->setColour (LayeredTimeLineView::backgroundColourId, juce::Colour (0xff171b21));
            addAndMakeVisible (*view);
        }

        // Both halves of the grid get the same colours, so they look like one.
        for (auto* grid : { main.findLayer ("gridHidingTimeLabels"), main.findLayer ("gridTimeLabelsOnly") })
        {
            grid->setColour (GridLayer::lineColourId, juce::Colour (0xff3c3d43));
            grid->setColour (GridLayer::labelTextColourId, juce::Colour (0xff6c717e));
            grid->setColour (GridLayer::labelBackgroundColourId, juce::Colour (0xff171b21).withAlpha ((juce::uint8) 0xbf));
        }

        main.findLayer ("integrated")->setColour (TimeInvariantValueLayer::boxColourId, juce::Colour (0xff171b21).withAlpha ((juce::uint8) 0xbf));
        overview.findLayer ("subRegion")->setColour (ViewPortLayer::outlineColourId, juce::Colour (0x77ffffff));
        // The cast picks the overload that counts from 0 to 255; a plain int would be ambiguous
        // with the float one. 24 is about 9 % opacity, fainter than the outline.
        overview.findLayer ("subRegion")->setColour (ViewPortLayer::fillColourId, juce::Colour (0x77ffffff).withAlpha ((juce::uint8) 24));

        // The 8 pixels are the gap between the views: heights of 300 and 60 give 368 in all, with
        // the overview starting at 308.
        setSize (width, mainHeight + 8 + overviewHeight);
        main.setBounds (0, 0, width, mainHeight);
        overview.setBounds (0, mainHeight + 8, width, overviewHeight);

        // Each grid layer owns a converter made for it with the same values, so that lines and
        // labels fall on the same marks.
        for (auto* layer : { main.findLayer ("gridHidingTimeLabels"), main.findLayer ("gridTimeLabelsOnly") })
            static_cast<GridLayer*> (layer)->setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (-23.0f, 0.0f, 0.0f, 20, *layer));
    }

    ~HistoryScene() override
    {
        // Both uses of the style end here, while it still exists; the members, `style` among them,
        // are destroyed only after this body.
        setLookAndFeel (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault);
    }

    /** What the controllers would set: the shown ranges, the play head and the integrated level. */
    void show (const Audio::TimeRange& detailed, const Audio::TimeRange& whole, const Audio::Time& playHead, double integrated)
    {
        const auto rangeVar = [] (const Audio::TimeRange& r) { return juce::VariantConverter<Audio::TimeRange>::toVar (r); };
        const auto timeVar = juce::VariantConverter<Audio::Time>::toVar (playHead);

        main.setValue (LayeredTimeLineView::ViewableIDs::timeRange, rangeVar (detailed));
        main.findLayer ("playHeadPosition")->setValue (TimePositionLayer::ViewableIDs::verticalTimePosition, timeVar);
        main.findLayer ("integrated")->setValue (TimeInvariantValueLayer::ViewableIDs::horizontalLine, integrated);
        main.findLayer ("integrated")->setValue (TimeInvariantValueLayer::ViewableIDs::label, "IL");
        main.findLayer ("inspection")->setValue (InspectionLayer::ViewableIDs::inspectionTime, timeVar);

        overview.setValue (LayeredTimeLineView::ViewableIDs::timeRange, rangeVar (whole));
        overview.findLayer ("playHeadPosition")->setValue (TimePositionLayer::ViewableIDs::verticalTimePosition, timeVar);
        // Without a minimum, ten seconds out of 24 hours would be about 0.1 pixel wide in an
        // overview of 1000 pixels.
        overview.findLayer ("subRegion")->setValue (ViewPortLayer::ViewableIDs::minViewportExtendInPixel, 18);
        // The frame in the overview marks the very range that `main` shows.
        overview.findLayer ("subRegion")->setValue (ViewPortLayer::ViewableIDs::subRegionTimeRange, rangeVar (detailed));
    }

    // The name must exist in the chosen view and belong to a layer of type `Layer`: the cast gives
    // null otherwise, and it is dereferenced unchecked.
    template <typename Layer>
    Layer& layer (const char* name, bool inOverview = false)
    {
        return *dynamic_cast<Layer*> ((inOverview ? overview : main).findLayer (name));
    }

    // Set before the constructor body changes the default, which is what lets the destructor put
    // it back.
    juce::LookAndFeel* const previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    HistoryStyle style;
    // Declared after `style`, so the views and their layers are destroyed before it.
    LayeredTimeLineView main, overview;

private:
    void add (LayeredTimeLineView& view, std::unique_ptr<LayeredTimeLineView::LayerBaseView> layer)
    {
        // Has to happen before the move, which leaves `layer` empty.
        layer->setScaleDescription (historyLoudnessScale());
        view.addLayer (std::move (layer));
    }
};

} // namespace orvala::test
