// Paint cost per frame of the main column's meter views with the software renderer: a loudness
// bar meter collection (momentary and short-term bars with needles and read-outs, an integrated
// bar beside a loudness-range bar) over its grid, and the large, small, simple and correlation
// read-outs. Each frame sets the values of one 30 Hz polling tick (moving loudness, as a
// programme gives it) and then paints what the views' repaint optimisers ask for, clipped to
// their pending areas, as the message thread would. Also the cost of repainting everything.
//
// Run it under a display (xvfb-run): the read-outs mark their areas only while showing.

#include "editor/styles/PluginLookAndFeel.h"
#include "support/GuiTestSupport.h"
#include "ui/views/BarMeterCollection.h"
#include "ui/views/CorrelationGradeView.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/SimpleStandardBarMeterCollectionView.h"
#include "ui/views/SmallNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using IDs = StandardBarMeterView::ViewableIDs;
using Clock = std::chrono::steady_clock;

/** The plug-in's look-and-feel (which styles the grid) with a gradient bar style. */
struct MeterStyle : PluginLookAndFeel,
                    StandardBarMeterView::LookAndFeelMethods
{
    juce::FillType getBarFill (const StandardBarMeterView& v) override
    {
        return juce::ColourGradient (juce::Colours::red, 0.0f, 0.0f, juce::Colours::green, 0.0f, (float) v.getHeight(), false);
    }
    juce::FillType getBackgroundFill (const StandardBarMeterView&) override { return juce::Colour (0xff22262e); }
    juce::FillType getNeedleFill (const StandardBarMeterView&) override { return juce::Colours::white; }
};

tulmar::ScaleDescription loudnessScale()
{
    std::vector<tulmar::ScaleDescription::Point> points;
    for (int v = -18; v <= 9; v += 3)
        points.push_back ({ (float) v, (float) (v + 18) / 27.0f });
    return { points, "LU" };
}

struct MainColumn : juce::Component
{
    MainColumn()
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &large, &small, &simple, &grade, &meters })
            addAndMakeVisible (c);

        auto& grid = meters.getGridView();
        grid.setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (0.0f, 0.0f, 0.0f, 50, grid));
        grid.setScaleDescription (loudnessScale());

        momentary = meters.addMeterSlot ("M", 12, { 0, 13, 0, 13 }, 32, nullptr);
        shortTerm = meters.addMeterSlot ("S", 12, { 0, 13, 0, 13 }, 32, nullptr);
        auto pair = std::make_unique<SimpleStandardBarMeterCollectionView>();
        pair->addMeter (std::make_unique<StandardBarMeterView>(), 0.866667f);
        pair->addMeter (std::make_unique<StandardBarMeterView>(), 0.133333f);
        integrated = pair.get();
        meters.createMeterSlotView (std::move (pair), "I", 30, 32, { 0, 4, 0, 4 });

        for (auto* bar : bars())
        {
            bar->setLookAndFeel (&getLookAndFeel());
            bar->setScaleDescription (loudnessScale());
        }
        grade.setScaleDescription ({ { { -1.0f, 0.0f }, { 1.0f, 1.0f } }, "" });
        large.setValue (BaseNumericView::unitNameID, "LUFS");
        large.setValue (BaseNumericView::parameterNameID, "Integrated");
        small.setValue (BaseNumericView::unitNameID, "LUFS");
        small.setValue (BaseNumericView::parameterNameID, "Short Term");
        grade.setValue (BaseNumericView::parameterNameID, "LR Corr");
        setSize (420, 640);
    }

    ~MainColumn() override
    {
        for (auto* bar : bars())
            bar->setLookAndFeel (nullptr);
    }

    std::vector<StandardBarMeterView*> bars()
    {
        return { dynamic_cast<StandardBarMeterView*> (momentary->getView (2)),
                 dynamic_cast<StandardBarMeterView*> (shortTerm->getView (2)), integrated->getMeter (0), integrated->getMeter (1) };
    }

    std::vector<ComponentView*> readOuts()
    {
        return { &large, &small, &simple, &grade, momentary->getView (0), momentary->getView (1), shortTerm->getView (0),
                 shortTerm->getView (1) };
    }

    /** The values of one polling tick at frame `n` (30 frames a second). */
    void setTick (int n)
    {
        const double t = n / 30.0;
        const double m = -23.0 + 6.0 * std::sin (t * 2.1) + 2.0 * std::sin (t * 13.0);
        const double s = -23.0 + 3.0 * std::sin (t * 0.7);
        const double i = -23.0 + 0.5 * std::sin (t * 0.05);
        auto b = bars();
        b[0]->setValue (IDs::barMax, m + 23.0);
        b[0]->setValue (IDs::barNeedleMax, 3.0 + std::floor (t / 3.0) * 0.5);
        b[1]->setValue (IDs::barMax, s + 23.0);
        b[2]->setValue (IDs::barMax, i + 23.0);
        b[3]->setValue (IDs::barMin, -6.0);
        b[3]->setValue (IDs::barMax, 2.0 + 0.1 * std::floor (t));
        momentary->getView (0)->setValue (BaseNumericView::numberDisplayID, m);
        momentary->getView (1)->setValue (BaseNumericView::numberDisplayID, -18.0 + std::floor (t / 3.0) * 0.5);
        shortTerm->getView (0)->setValue (BaseNumericView::numberDisplayID, s);
        large.setValue (BaseNumericView::numberDisplayID, i);
        large.setValue (LargeNumericView::sideNumberDisplayID, -18.0);
        small.setValue (BaseNumericView::numberDisplayID, s);
        simple.setValue (BaseNumericView::numberDisplayID, m);
        grade.setValue (BaseNumericView::numberDisplayID, 0.6 + 0.3 * std::sin (t * 3.0));
    }

    void resized() override
    {
        large.setBounds (10, 10, 200, 90);
        small.setBounds (220, 10, 120, 60);
        grade.setBounds (220, 75, 120, 60);
        simple.setBounds (350, 20, 60, 30);
        meters.setBounds (10, 150, 260, 480);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b2028)); }

    LargeNumericView large;
    SmallNumericView small;
    SimpleNumericView simple;
    CorrelationGradeView grade;
    BarMeterCollection meters;
    BarMeterCollection::MeterSlotView* momentary = nullptr;
    BarMeterCollection::MeterSlotView* shortTerm = nullptr;
    SimpleStandardBarMeterCollectionView* integrated = nullptr;
};

/** Paints the pending area of each view, as its optimiser's repaint would, into `canvas`. */
void paintPending (const std::vector<ComponentView*>& views, juce::Image& canvas)
{
    for (auto* view : views)
    {
        const auto area = view->getRepaintAreaOptimizer().getPendingArea();
        if (area.isEmpty())
            continue;
        juce::Graphics g (canvas);
        g.reduceClipRegion (area);
        view->paintEntireComponent (g, false);
    }
}

struct Figures
{
    double mean = 0, median = 0, p99 = 0, worst = 0;
};

Figures summarise (std::vector<double> us)
{
    std::sort (us.begin(), us.end());
    Figures f;
    for (double v : us)
        f.mean += v;
    f.mean /= (double) us.size();
    f.median = us[us.size() / 2];
    f.p99 = us[std::min (us.size() - 1, (size_t) ((double) us.size() * 0.99))];
    f.worst = us.back();
    return f;
}

void print (const char* what, const Figures& f)
{
    std::printf ("%-52s mean %8.1f us  median %8.1f us  p99 %8.1f us  worst %8.1f us\n", what, f.mean, f.median, f.p99, f.worst);
}

/** Times `measure` over `frames` frames, each after an untimed `prepare`. */
template <typename Prepare, typename Measure>
Figures timeFrames (int frames, Prepare&& prepare, Measure&& measure)
{
    std::vector<double> us;
    us.reserve ((size_t) frames);
    for (int n = 0; n < frames; ++n)
    {
        prepare (n);
        const auto start = Clock::now();
        measure (n);
        us.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    return summarise (us);
}
} // namespace

int main()
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "orvala_bench_view_paint needs a display (run it under xvfb-run)\n");
        return 1;
    }

    orvala::test::prepareDisplayForTests();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        MeterStyle style;
        juce::LookAndFeel::setDefaultLookAndFeel (&style);
        {
            MainColumn column;
            column.addToDesktop (0);
            column.setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

            juce::Image canvas (juce::Image::ARGB, column.getWidth(), column.getHeight(), true, juce::SoftwareImageType());
            // The collection: its bars and the read-outs of its slots; the main read-outs apart.
            std::vector<ComponentView*> collection, readOuts, all;
            for (auto* b : column.bars())
                collection.push_back (b);
            for (auto* v : column.readOuts())
                (dynamic_cast<SimpleNumericView*> (v) != nullptr && v != &column.simple ? collection : readOuts).push_back (v);
            all = collection;
            all.insert (all.end(), readOuts.begin(), readOuts.end());

            const int frames = 3000;
            int tick = 0;
            const auto nextTick = [&] (int) { column.setTick (++tick); };
            nextTick (0);
            paintPending (all, canvas);

            std::printf ("Paint cost per frame, software renderer, %d frames of 30 Hz value updates\n", frames);
            print ("main column: changed areas painted", timeFrames (frames, nextTick, [&] (int) { paintPending (all, canvas); }));
            print ("bar meter collection alone", timeFrames (frames, [&] (int n) {
                       nextTick (n);
                       paintPending (readOuts, canvas);
                   }, [&] (int) { paintPending (collection, canvas); }));
            print ("read-outs alone (large, small, simple, correlation)", timeFrames (frames, [&] (int n) {
                       nextTick (n);
                       paintPending (collection, canvas);
                   }, [&] (int) { paintPending (readOuts, canvas); }));
            print ("main column: values set and changed areas painted", timeFrames (frames, [] (int) {}, [&] (int n) {
                       nextTick (n);
                       paintPending (all, canvas);
                   }));
            print ("main column: everything repainted", timeFrames (300, nextTick, [&] (int) {
                       juce::Graphics g (canvas);
                       column.paintEntireComponent (g, false);
                   }));
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    orvala::test::finishDisplayForTests();
    return 0;
}
