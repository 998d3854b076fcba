#include "ui/toolkit/RepaintAreaOptimizer.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using tulmar::RepaintAreaOptimizer;
using Rect = juce::Rectangle<int>;

namespace
{
/** Records what the optimiser asks to repaint, over a 100 x 50 area. */
struct RecordingTarget final : tulmar::RepaintTarget
{
    explicit RecordingTarget (std::vector<Rect>& log) : repaints (log) {}

    void repaint (Rect area) override { repaints.push_back (area.getIntersection (getLocalBounds())); }
    Rect getLocalBounds() const override { return { 0, 0, 100, 50 }; }
    bool isShowingUncovered() const override { return true; }
    Rect localToTopLevel (Rect r) const override { return r; }
    Rect topLevelToLocal (Rect r) const override { return r; }

    std::vector<Rect>& repaints;
};

struct Recorded
{
    std::vector<Rect> repaints;
    RepaintAreaOptimizer optimiser;

    explicit Recorded (float rate) : optimiser (std::make_unique<RecordingTarget> (repaints), rate) {}
};

const juce::Identifier bar ("bar"), needle ("needle");
} // namespace

TEST (RepaintAreaOptimizer, RateBecomesATimerPeriod)
{
    struct Case
    {
        float rate;
        int periodMs;
    };
    for (const auto& c : { Case { 30.0f, 33 }, Case { 50.0f, 20 }, Case { 29.5f, 33 }, Case { 30.5f, 33 },
                           Case { 2000.0f, 1 }, Case { 0.0f, 0 }, Case { 0.4f, 0 }, Case { -5.0f, 0 } })
    {
        Recorded r (c.rate);
        EXPECT_EQ (r.optimiser.getTimerPeriodMs(), c.periodMs) << c.rate;
        EXPECT_EQ (r.optimiser.isTimerRunning(), c.periodMs > 0) << c.rate;
    }

    Recorded r (30.0f);
    EXPECT_FLOAT_EQ (r.optimiser.getRate(), 1000.0f / 33.0f);
    r.optimiser.setRate (0.0f);
    EXPECT_FALSE (r.optimiser.isTimerRunning());
    EXPECT_EQ (r.optimiser.getRate(), 0.0f);
}

TEST (RepaintAreaOptimizer, MergesAreasAndRepaintsOldAndNewPlaceTogether)
{
    Recorded r (0.0f);
    auto& o = r.optimiser;

    o.setCurrentActionId (bar);
    o.addArea ({ 0, 0, 10, 10 });
    o.addArea ({ 20, 20, 5, 5 });
    o.resetCurrentActionId();
    EXPECT_EQ (o.getPendingArea(), Rect (0, 0, 25, 25));

    // A paint whose clip covers it records it as painted and clears it.
    o.updateNamedAreas (Rect (0, 0, 25, 25));
    EXPECT_EQ (o.getPendingArea(), Rect());

    // The next change of the same action repaints the old place with the new one.
    o.markArea (bar, { 40, 0, 10, 10 });
    EXPECT_EQ (o.getPendingArea(), Rect (0, 0, 50, 25));
    ASSERT_EQ (r.repaints.size(), 1u); // no timer: repainted at once
    EXPECT_EQ (r.repaints.back(), Rect (0, 0, 50, 25));
    EXPECT_EQ (o.getCurrentActionId(), RepaintAreaOptimizer::defaultActionId);

    // Other actions do not drag in this action's painted area.
    o.updateNamedAreas (Rect (0, 0, 100, 50));
    o.markArea (needle, { 60, 30, 4, 4 });
    EXPECT_EQ (o.getPendingArea(), Rect (60, 30, 4, 4));
}

TEST (RepaintAreaOptimizer, AreasOutsideTheComponentAddNothing)
{
    Recorded r (0.0f);
    auto& o = r.optimiser;

    o.markArea (bar, { 200, 200, 10, 10 });
    EXPECT_EQ (o.getPendingArea(), Rect());
    EXPECT_TRUE (r.repaints.empty());

    // Once painted, an empty entry still brings in the action's painted area.
    o.markArea (bar, { 10, 10, 5, 5 });
    o.updateNamedAreas (Rect (0, 0, 100, 50));
    o.markArea (bar, { -30, 0, 10, 10 });
    EXPECT_EQ (o.getPendingArea(), Rect (10, 10, 5, 5));

    // Cut to the component: (-5, -5, 10, 10) becomes (0, 0, 5, 5).
    o.clear();
    o.markArea (needle, { -5, -5, 10, 10 });
    EXPECT_EQ (o.getPendingArea(), Rect (0, 0, 5, 5));
}

TEST (RepaintAreaOptimizer, APartlyClippedAreaIsNeitherRecordedNorLost)
{
    Recorded r (0.0f);
    auto& o = r.optimiser;

    o.markArea (bar, { 0, 0, 10, 10 });
    o.updateNamedAreas (Rect (0, 0, 100, 50));

    // A paint of some other region cuts the new area: it is not recorded as painted, and it
    // stays pending so the next repaint still draws it.
    o.markArea (bar, { 0, 40, 10, 10 });
    o.updateNamedAreas (Rect (0, 0, 100, 45));
    EXPECT_EQ (o.getPendingArea(), Rect (0, 0, 10, 50));

    o.updateNamedAreas (Rect (0, 0, 100, 50));
    EXPECT_EQ (o.getPendingArea(), Rect());
    o.markArea (bar, { 50, 0, 1, 1 });
    EXPECT_EQ (o.getPendingArea(), Rect (0, 0, 51, 50)); // (0, 40, 10, 10) was painted last
}

TEST (RepaintAreaOptimizer, WhatNoPaintCanReachKeepsNothingPending)
{
    orvala::test::ensureJuceStarted();

    /** A view that does its bookkeeping in its paint, as the views do. */
    struct View : juce::Component
    {
        RepaintAreaOptimizer optimiser { *this, 0.0f };
        void paint (juce::Graphics& g) override { optimiser.updateNamedAreas (g); }
    };

    struct Case
    {
        const char* name;
        Rect viewBounds;    // in the 100 x 50 parent
        Rect inFront;       // an opaque sibling painted after the view (parent coordinates)
        Rect opaqueChild;   // an opaque child of the view (view coordinates)
        Rect paintClip;     // what the parent's paint covers
        bool stillPending;
    };
    // The area (20, 0, 40, 10) of a view 80 x 30.
    const Case cases[] {
        { "partly outside its parent", { 60, 10, 80, 30 }, {}, {}, { 0, 0, 100, 50 }, false },
        { "partly under an opaque sibling in front", { 10, 10, 80, 30 }, { 50, 0, 50, 50 }, {}, { 0, 0, 100, 50 }, false },
        { "partly under its own opaque child", { 10, 10, 80, 30 }, {}, { 30, 0, 50, 30 }, { 0, 0, 100, 50 }, false },
        { "in reach but cut by the clip", { 10, 10, 80, 30 }, {}, {}, { 0, 0, 40, 50 }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component parent, sibling, child;
        View view;
        parent.setSize (100, 50);
        parent.addAndMakeVisible (view);
        view.setBounds (c.viewBounds);
        if (! c.inFront.isEmpty())
        {
            sibling.setOpaque (true);
            sibling.setBounds (c.inFront);
            parent.addAndMakeVisible (sibling);
        }
        if (! c.opaqueChild.isEmpty())
        {
            child.setOpaque (true);
            child.setBounds (c.opaqueChild);
            view.addAndMakeVisible (child);
        }

        view.optimiser.markArea (bar, { 20, 0, 40, 10 });
        ASSERT_EQ (view.optimiser.getPendingArea(), Rect (20, 0, 40, 10));
        juce::Image image (juce::Image::ARGB, 100, 50, true);
        {
            juce::Graphics g (image);
            g.reduceClipRegion (c.paintClip);
            parent.paintEntireComponent (g, false); // JUCE's own clipping
        }
        EXPECT_EQ (! view.optimiser.getPendingArea().isEmpty(), c.stillPending);
        if (c.stillPending)
            continue;

        // Painted: the next change repaints the old place with the new one.
        view.optimiser.markArea (bar, { 0, 20, 5, 5 });
        EXPECT_EQ (view.optimiser.getPendingArea(), Rect (0, 0, 60, 25));
    }

    // Wholly outside the parent: no paint will come, so asking once ends it.
    juce::Component parent;
    View view;
    parent.setSize (100, 50);
    parent.addAndMakeVisible (view);
    view.setBounds (60, 10, 80, 30);
    view.optimiser.markArea (bar, { 50, 0, 20, 10 });
    EXPECT_EQ (view.optimiser.getPendingArea(), Rect());
    view.optimiser.markArea (bar, { 0, 20, 5, 5 });
    EXPECT_EQ (view.optimiser.getPendingArea(), Rect (0, 0, 70, 25)); // the old place comes along
}

TEST (RepaintAreaOptimizer, TimerRepaintsPendingAreasUntilAPaintCoversThem)
{
    orvala::test::ensureJuceStarted();
    Recorded r (100.0f);
    auto& o = r.optimiser;

    o.markArea (bar, { 5, 5, 10, 10 });
    EXPECT_TRUE (r.repaints.empty()); // the timer repaints, not the action
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return r.repaints.size() >= 2; }));
    for (const auto& area : r.repaints)
        EXPECT_EQ (area, Rect (5, 5, 10, 10));

    o.updateNamedAreas (Rect (0, 0, 100, 50));
    const auto count = r.repaints.size();
    orvala::test::pumpMessages (60);
    EXPECT_EQ (r.repaints.size(), count);
}

TEST (RepaintAreaOptimizer, ComponentTargetRepaintsOnlyInsideItsComponent)
{
    orvala::test::ensureJuceStarted();

    struct Recorder : juce::Component
    {
        std::vector<Rect> clips;
        void paint (juce::Graphics& g) override { clips.push_back (g.getClipBounds()); }
    } component;

    orvala::test::ScopedDisplayLock display;
    component.setBounds (760, 700, 40, 30); // away from the windows of other tests
    component.setOpaque (true);
    component.addToDesktop (0);
    component.setVisible (true);
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return ! component.clips.empty(); }));

    // The clips of the paints after `action`, once the window is quiet. Windows of other test
    // programs on the same display expose parts of this one at any moment; a clip outside
    // `expected` may be one of those, so the action is tried again, up to five times.
    const auto clipsAfter = [&component] (const std::function<void()>& action, Rect expected)
    {
        for (int attempt = 0;; ++attempt)
        {
            for (int quiet = 0; quiet < 50; ++quiet)
            {
                component.clips.clear();
                orvala::test::pumpMessages (150);
                if (component.clips.empty())
                    break;
            }
            action();
            if (expected.isEmpty())
                orvala::test::pumpWhile ([&] { return component.clips.empty(); }, 1000); // no paint may come
            else
                orvala::test::pumpUntil ([&] { return ! component.clips.empty(); });
            orvala::test::pumpMessages (60);
            const auto& clips = component.clips;
            const bool inside = std::all_of (clips.begin(), clips.end(), [&] (Rect clip) { return expected.contains (clip); });
            if (inside || attempt == 4)
                return clips;
        }
    };

    tulmar::ComponentTarget target (component);
    EXPECT_EQ (target.getLocalBounds(), Rect (0, 0, 40, 30));
    const auto clips = clipsAfter ([&] { target.repaint ({ -5, -5, 10, 10 }); }, { 0, 0, 5, 5 });
    ASSERT_FALSE (clips.empty());
    for (const auto& clip : clips)
        EXPECT_TRUE (Rect (0, 0, 5, 5).contains (clip)) << clip.toString();

    EXPECT_TRUE (clipsAfter ([&] { target.repaint ({ 50, 50, 10, 10 }); }, {}).empty()); // wholly outside: nothing

    EXPECT_TRUE (target.isShowingUncovered());
    component.setVisible (false);
    EXPECT_FALSE (target.isShowingUncovered());
}
