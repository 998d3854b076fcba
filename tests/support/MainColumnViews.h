#pragma once

// The meter views of the main column, as the editor lays them out: large, small, simple and
// correlation read-outs above a loudness bar meter collection (momentary and short-term slots,
// and one slot that holds an integrated bar beside a loudness-range bar) over its grid, on the
// relative loudness scale -18 .. +9 LU. Used by the window test and the paint benchmark; the
// caller sets the values and the look-and-feel. Header only: the user links orvala_ui_views.

#include "ui/views/BarMeterCollection.h"
#include "ui/views/CorrelationGradeView.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/SimpleStandardBarMeterCollectionView.h"
#include "ui/views/SmallNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include <vector>

namespace orvala::test
{

/** Ten points from -18 to +9 LU, evenly spaced. */
inline tulmar::ScaleDescription relativeLoudnessScale()
{
    std::vector<tulmar::ScaleDescription::Point> points;
    for (int v = -18; v <= 9; v += 3)
        points.push_back ({ (float) v, (float) (v + 18) / 27.0f });
    return { points, "LU" };
}

/** Build it while the look-and-feel that styles the bars is the default one. */
struct MainColumnViews : juce::Component
{
    MainColumnViews()
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &large, &small, &simple, &grade, &meters })
            addAndMakeVisible (c);

        auto& grid = meters.getGridView();
        grid.setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (0.0f, 0.0f, 0.0f, 50, grid));
        grid.setScaleDescription (relativeLoudnessScale());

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
            bar->setScaleDescription (relativeLoudnessScale());
        }
        grade.setScaleDescription ({ { { -1.0f, 0.0f }, { 1.0f, 1.0f } }, "" });
        setSize (420, 640);
    }

    ~MainColumnViews() override
    {
        for (auto* bar : bars())
            bar->setLookAndFeel (nullptr);
    }

    /** Momentary, short-term, integrated and loudness-range bars. */
    std::vector<StandardBarMeterView*> bars()
    {
        return { dynamic_cast<StandardBarMeterView*> (momentary->getView (2)),
                 dynamic_cast<StandardBarMeterView*> (shortTerm->getView (2)), integratedPair->getMeter (0),
                 integratedPair->getMeter (1) };
    }

    /** The four read-outs of the slots. */
    std::vector<ComponentView*> slotReadOuts()
    {
        return { momentary->getView (0), momentary->getView (1), shortTerm->getView (0), shortTerm->getView (1) };
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b2028)); }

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

} // namespace orvala::test
