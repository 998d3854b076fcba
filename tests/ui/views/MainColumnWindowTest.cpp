#include "ui/views/BarMeterCollection.h"
#include "ui/views/CorrelationGradeView.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/SimpleStandardBarMeterCollectionView.h"
#include "ui/views/SmallNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using IDs = StandardBarMeterView::ViewableIDs;

const juce::Colour windowBackground (0xff1b2028), barColour (0xff7fc241), barBackground (0xff22262e),
    needleColour (0xffffffff);

/** The grid and bar styles the plug-in's look-and-feel provides, in plain colours. */
struct MeterStyle : orvala::test::LatoTestLookAndFeel,
                    BarMeterGridView::LookAndFeelMethods,
                    StandardBarMeterView::LookAndFeelMethods
{
    MeterStyle()
    {
        setColour (BarMeterGridView::scalePointLineColourId, juce::Colour (0xff3c3d43));
        setColour (BarMeterGridView::hotZoneLineColourId, juce::Colour (0xff2c2f36));
        setColour (BarMeterGridView::emphasisedLineColourId, juce::Colour (0xff3c3d43).brighter (0.4f));
        setColour (BarMeterGridView::referenceLineColourId, juce::Colour (0xff3c3d43).brighter (0.4f));
        setColour (BarMeterGridView::labelColourId, juce::Colour (0xff8f95a3));
    }
    juce::Font getLabelFont() override { return juce::Font ("lato", "medium", 12.0f); }
    juce::BorderSize<float> getGridMargins() override { return { 16.0f, 16.0f, 16.0f, 16.0f }; }
    juce::FillType getBarFill (const StandardBarMeterView&) override { return barColour; }
    juce::FillType getBackgroundFill (const StandardBarMeterView&) override { return barBackground; }
    juce::FillType getNeedleFill (const StandardBarMeterView&) override { return needleColour; }
};

/** Ten points from -18 to +9 LU, evenly spaced: the loudness scale in relative display. */
tulmar::ScaleDescription relativeLoudnessScale()
{
    std::vector<tulmar::ScaleDescription::Point> points;
    for (int v = -18; v <= 9; v += 3)
        points.push_back ({ (float) v, (float) (v + 18) / 27.0f });
    return { points, "LU" };
}

/** The main column: four read-outs above a three-slot loudness bar meter collection. */
struct MainColumn : juce::Component
{
    MainColumn()
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &large, &small, &simple, &grade, &meters })
            addAndMakeVisible (c);

        const auto scale = relativeLoudnessScale();
        auto& grid = meters.getGridView();
        grid.setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (0.0f, 0.0f, 0.0f, 50, grid));
        grid.setScaleDescription (scale);

        momentary = meters.addMeterSlot ("M", 12, { 0, 13, 0, 13 }, 32, nullptr);
        shortTerm = meters.addMeterSlot ("S", 12, { 0, 13, 0, 13 }, 32, nullptr);
        auto pair = std::make_unique<SimpleStandardBarMeterCollectionView>();
        pair->addMeter (std::make_unique<StandardBarMeterView>(), 0.866667f);
        pair->addMeter (std::make_unique<StandardBarMeterView>(), 0.133333f);
        integratedPair = pair.get();
        meters.createMeterSlotView (std::move (pair), "I", 30, 32, { 0, 4, 0, 4 });

        for (auto* bar : bars())
        {
            bar->setLookAndFeel (&getLookAndFeel());
            bar->setScaleDescription (scale);
        }

        large.setValue (BaseNumericView::numberDisplayID, -23.04);
        large.setValue (LargeNumericView::sideNumberDisplayID, -19.4);
        large.setValue (BaseNumericView::unitNameID, "LUFS");
        large.setValue (BaseNumericView::parameterNameID, "Integrated");
        small.setValue (BaseNumericView::numberDisplayID, -14.2);
        small.setValue (BaseNumericView::unitNameID, "LUFS");
        small.setValue (BaseNumericView::parameterNameID, "Short Term");
        simple.setValue (BaseNumericView::numberDisplayID, -0.04);
        grade.setScaleDescription ({ { { -1.0f, 0.0f }, { 1.0f, 1.0f } }, "" });
        grade.setValue (BaseNumericView::numberDisplayID, 0.5);
        grade.setValue (BaseNumericView::parameterNameID, "LR Corr");

        setValues (momentary->getView (2), -3.0, 3.0);
        setValues (shortTerm->getView (2), -9.0, {});
        setValues (integratedPair->getMeter (0), -1.0, {});
        integratedPair->getMeter (1)->setValue (IDs::barMin, -6.0);
        integratedPair->getMeter (1)->setValue (IDs::barMax, 2.0);
        momentary->getView (0)->setValue (BaseNumericView::numberDisplayID, -26.0);
        momentary->getView (1)->setValue (BaseNumericView::numberDisplayID, -20.1);
        shortTerm->getView (0)->setValue (BaseNumericView::numberDisplayID, -32.0);

        setSize (420, 640);
    }

    static void setValues (ComponentView* bar, double max, juce::var needle)
    {
        bar->setValue (IDs::barMax, max);
        if (! needle.isVoid())
            bar->setValue (IDs::barNeedleMax, needle);
    }

    std::vector<StandardBarMeterView*> bars()
    {
        return { dynamic_cast<StandardBarMeterView*> (momentary->getView (2)),
                 dynamic_cast<StandardBarMeterView*> (shortTerm->getView (2)), integratedPair->getMeter (0),
                 integratedPair->getMeter (1) };
    }

    void paint (juce::Graphics& g) override { g.fillAll (windowBackground); }

    void resized() override
    {
        large.setBounds (10, 10, 200, 90);
        small.setBounds (220, 10, 120, 60);
        grade.setBounds (220, 75, 120, 60);
        simple.setBounds (350, 20, 60, 30);
        meters.setBounds (10, 150, 260, 480);
    }

    LargeNumericView large;
    SmallNumericView small;
    SimpleNumericView simple;
    CorrelationGradeView grade;
    BarMeterCollection meters;
    BarMeterCollection::MeterSlotView* momentary = nullptr;
    BarMeterCollection::MeterSlotView* shortTerm = nullptr;
    SimpleStandardBarMeterCollectionView* integratedPair = nullptr;
};

/** The row at which a bar's fill of `value` starts, in `bar`'s parent window coordinates. */
int rowOf (const juce::Component& window, const StandardBarMeterView& bar, double value)
{
    const float p = (float) (value + 18.0) / 27.0f;
    const int local = (int) std::ceil ((1.0f - p) * (float) bar.getHeight());
    return window.getLocalPoint (&bar, juce::Point<int> (0, local)).y;
}

/** The first row wholly covered by a needle at `value` (2 px centred on its position). */
int needleRowOf (const juce::Component& window, const StandardBarMeterView& bar, double value)
{
    const float p = (float) (value + 18.0) / 27.0f;
    const int local = (int) std::ceil ((1.0f - p) * (float) bar.getHeight() - bar.getNeedleThickness() / 2.0f);
    return window.getLocalPoint (&bar, juce::Point<int> (0, local)).y;
}
} // namespace

TEST (MainColumnWindow, ShowsReadOutsAndLoudnessBarsOverTheirGrid)
{
    MeterStyle style;
    auto* previous = &juce::LookAndFeel::getDefaultLookAndFeel();
    juce::Typeface::clearTypefaceCache();
    juce::LookAndFeel::setDefaultLookAndFeel (&style);
    {
        MainColumn column;
        orvala::test::ScopedDesktopWindow window (column);
        orvala::test::pumpMessages (100);
        const auto image = orvala::test::renderToPng (column);
        orvala::test::renderToPng (column.large, "large", 3.0f);

        // The grid is labelled -18 .. +9 in steps of 3, with the reference at 0.
        const auto& marks = column.meters.getGridView().getMarks();
        std::vector<std::string> labels;
        for (const auto& m : marks)
            if (m.kind == GridMark::scalePoint)
                labels.push_back (m.label);
        EXPECT_EQ (labels, (std::vector<std::string> { "-18", "-15", "-12", "-9", "-6", "-3", "0", "+3", "+6", "+9" }));

        // Top row of the momentary bar at -3 LU, the row above it still background.
        const auto bars = column.bars();
        const auto* momentary = bars[0];
        const int x = column.getLocalPoint (momentary, juce::Point<int> (momentary->getWidth() / 2, 0)).x;
        const int top = rowOf (column, *momentary, -3.0);
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, top + 1 }, barColour, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, top - 3 }, barBackground, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, column.getLocalPoint (momentary, juce::Point<int> (0, momentary->getHeight() - 1)).y },
                                            barColour, 4));

        // The needle at +3 LU: two rows centred on its position.
        const int needle = needleRowOf (column, *momentary, 3.0);
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, needle }, needleColour, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, needle + 3 }, barBackground, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { x, needle - 2 }, barBackground, 4));

        // The range bar runs from -6 to +2 LU beside the integrated bar.
        const auto* range = bars[3];
        const int rx = column.getLocalPoint (range, juce::Point<int> (range->getWidth() / 2, 0)).x;
        EXPECT_TRUE (orvala::test::pixelIs (image, { rx, rowOf (column, *range, 2.0) + 1 }, barColour, 4));
        EXPECT_TRUE (orvala::test::pixelIs (image, { rx, rowOf (column, *range, -6.0) + 2 }, barBackground, 4));

        // Read-outs draw their numbers, units and names in their own areas.
        const auto inLarge = [&] (juce::Rectangle<float> r) { return r.toNearestInt() + column.large.getPosition(); };
        const auto layout = column.large.getLayout();
        EXPECT_GT (orvala::test::countPixelsUnlike (image, inLarge (layout.number), BaseNumericView::contentBackground), 50);
        EXPECT_GT (orvala::test::countPixelsUnlike (image, inLarge (layout.parameterName), BaseNumericView::contentBackground), 20);
        const auto smallLayout = SmallNumericView::computeLayout (120, 60);
        EXPECT_GT (orvala::test::countPixelsUnlike (image, smallLayout.unit.toNearestInt() + column.small.getPosition(),
                                                    BaseNumericView::contentBackground), 10);
        const auto marker = column.grade.getMarkerArea() + column.grade.getPosition();
        // +0.5 lies three quarters along -1 .. +1: halfway between yellow and green.
        EXPECT_TRUE (orvala::test::pixelIs (image, marker.getCentre(), juce::Colour (0xff7fbf00), 4));
        EXPECT_GT (orvala::test::countPixels (image, column.simple.getBounds(), juce::Colour (0xfffbfafb), 60), 20);

        for (auto* bar : column.bars())
            bar->setLookAndFeel (nullptr);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (previous);
    juce::Typeface::clearTypefaceCache();
}
