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
#include "support/MainColumnViews.h"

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

/** The main column with the values of one 30 Hz polling tick at a time. */
struct MainColumn : orvala::test::MainColumnViews
{
    MainColumn()
    {
        large.setValue (BaseNumericView::unitNameID, "LUFS");
        large.setValue (BaseNumericView::parameterNameID, "Integrated");
        small.setValue (BaseNumericView::unitNameID, "LUFS");
        small.setValue (BaseNumericView::parameterNameID, "Short Term");
        grade.setValue (BaseNumericView::parameterNameID, "LR Corr");
    }

    /** The values of tick `n` (30 ticks a second): loudness moving as a programme moves it. */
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
            std::vector<ComponentView*> collection (column.slotReadOuts()), all;
            for (auto* b : column.bars())
                collection.push_back (b);
            const std::vector<ComponentView*> readOuts { &column.large, &column.small, &column.simple, &column.grade };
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
