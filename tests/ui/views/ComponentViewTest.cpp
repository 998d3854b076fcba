/*
 * Drives a small probe view through the value handling of its base class: storing values, deciding
 * what counts as a change, notifying, and marking the area to repaint. A set value is compared
 * after the transform chain; a real change is stored, then reported at once or when the outermost
 * hold ends, and a showing view marks the value's area. The probe logs each notification, and the
 * repaint optimiser shows what was marked. The last two tests set values from a second thread
 * under the message-manager lock while the message thread reads, paints and pumps.
 */
#include "ui/views/ComponentView.h"

#include "ViewTestSupport.h"
#include "ui/views/SmallNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** Two values with areas of their own; records its notifications. */
struct ProbeView : ComponentView
{
    // The identifier objects themselves are the keys, not just their text, so setters must use
    // these very objects. See foreignLevelID for the counterexample.
    static const juce::Identifier levelID, nameID, unregisteredID;

    // levelID is registered twice, yet one change of it must still give a single notification.
    ProbeView() { addViewableIDs ({ levelID, nameID, levelID }); }

    // Only the level area can be altered by a test. The fixed area covers rows 30 to 39 and the
    // default level area rows 5 to 14, so a repaint of one cannot be mistaken for the other.
    juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var&, const juce::var&) override
    {
        if (id == levelID)
            return levelArea;
        return { 10.0f, 30.0f, 60.0f, 10.0f };
    }

    // Logs first, then forwards to the base class, so that recording does not replace the normal
    // reaction to a change.
    void valueChanged (ViewValueIdentifier id) override
    {
        notified.push_back (id.toString());
        ComponentView::valueChanged (id);
    }

    void paintView (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void scaleDescriptionChanged() override { ++scaleChanges; }
    void valueTransformChanged() override { ++transformChanges; }

    juce::Rectangle<float> levelArea { 10.0f, 5.0f, 20.0f, 10.0f };
    std::vector<juce::String> notified;
    int scaleChanges = 0, transformChanges = 0;
};

const juce::Identifier ProbeView::levelID ("level");
const juce::Identifier ProbeView::nameID ("name");
const juce::Identifier ProbeView::unregisteredID ("unregistered");

/** Another class's identifier with the same text as ProbeView's. */
const juce::Identifier foreignLevelID ("level");

/** Rounds doubles to tenths, as the loudness read-outs do. */
struct RoundToTenths : ComponentView::ValueTransform
{
    bool appliesTo (ViewValueIdentifier) const override { return true; }
    // Anything but a double passes through untouched, integers and text included. For example
    // 23.04 becomes 230.4, rounds to 230 and comes back as 23.0.
    juce::var transform (ViewValueIdentifier, const juce::var& v) const override
    {
        return v.isDouble() ? juce::var (std::round ((double) v * 10.0) / 10.0) : v;
    }
};

struct AddOffset : ComponentView::ValueTransform
{
    explicit AddOffset (double o) : offset (o) {}
    // Limited to the level, because adding a number to the text value would make no sense.
    bool appliesTo (ViewValueIdentifier id) const override { return id == ProbeView::levelID; }
    juce::var transform (ViewValueIdentifier, const juce::var& v) const override { return (double) v + offset; }
    double offset;
};

using Shown = orvala::test::ShownView<ProbeView>;
const juce::Rectangle<int> bounds (0, 0, 100, 50);
} // namespace

TEST (ComponentView, StoresAndNotifiesOnlyRealChangesOfItsOwnIdentifiers)
{
    Shown view (bounds);

    // The second, equal value must leave no trace in the log. The marked area is the level area in
    // whole pixels.
    view.setValue (ProbeView::levelID, -23.0);
    view.setValue (ProbeView::levelID, -23.0);
    EXPECT_EQ (view.notified, std::vector<juce::String> { "level" });
    EXPECT_EQ (view.getRepaintAreaOptimizer().getPendingArea(), juce::Rectangle<int> (10, 5, 20, 10));

    // Same text, different identifier object: not this view's value.
    view.setValue (foreignLevelID, -10.0);
    view.setValue (ProbeView::unregisteredID, 1.0);
    EXPECT_EQ (view.notified.size(), 1u);
    EXPECT_EQ ((double) view.getValue (ProbeView::levelID), -23.0);
    EXPECT_EQ ((double) view.getValue (ProbeView::unregisteredID, 7.0), 7.0);

    // A void value under a never-set identifier makes an entry and notifies nothing.
    EXPECT_FALSE (view.hasValue (ProbeView::nameID));
    view.setValue (ProbeView::nameID, juce::var());
    EXPECT_TRUE (view.hasValue (ProbeView::nameID));
    // The stored void value wins over the fallback, which is used only where no entry exists.
    EXPECT_TRUE (view.getValue (ProbeView::nameID, "fallback").isVoid());
    EXPECT_EQ (view.notified.size(), 1u);
}

TEST (ComponentView, HeldNotificationsArriveOnceEachInFirstChangeOrder)
{
    Shown view (bounds);
    view.setValue (ProbeView::levelID, 1.0);
    view.notified.clear();

    {
        // The queue holds each identifier once, at the place of its first change: name, then
        // level. The later "S" and 3.0 update the values but add no entry.
        AbstractView::NotificationHold hold (view);
        view.setValue (ProbeView::nameID, "M");
        view.setValue (ProbeView::levelID, 2.0);
        view.setValue (ProbeView::nameID, "S");
        view.setValue (ProbeView::levelID, 2.0); // no change: queues nothing more
        {
            AbstractView::NotificationHold inner (view);
            view.setValue (ProbeView::levelID, 3.0);
        }
        // The inner hold has ended, but the outer one still keeps everything back. Values are not
        // held: reading one already gives the latest.
        EXPECT_TRUE (view.notified.empty());
        EXPECT_EQ (view.getValue (ProbeView::nameID).toString(), "S");
    }
    EXPECT_EQ (view.notified, (std::vector<juce::String> { "name", "level" }));

    { AbstractView::NotificationHold unchanged (view); view.setValue (ProbeView::levelID, 3.0); }
    // The level was already 3.0, so ending the hold has nothing to deliver.
    EXPECT_EQ (view.notified.size(), 2u);
}

TEST (ComponentView, TransformChainDecidesWhatCountsAsAChange)
{
    Shown view (bounds);
    view.addValueTransform (std::make_unique<RoundToTenths>());
    view.setValue (ProbeView::levelID, 23.04);
    view.setValue (ProbeView::levelID, 23.01); // both show 23.0
    EXPECT_EQ (view.notified.size(), 1u);
    // The raw value is kept, not the rounded one, and a set that shows the same leaves it alone:
    // 23.01 did not replace 23.04.
    EXPECT_EQ ((double) view.getValue (ProbeView::levelID), 23.04);

    // A second transform is appended and applies after the first.
    view.addValueTransform (std::make_unique<AddOffset> (0.04));
    EXPECT_EQ (view.transformChanges, 2);
    ASSERT_NE (view.getValueTransform(), nullptr);
    ASSERT_NE (view.getValueTransform()->getNext(), nullptr);
    // The order shows in the result: rounding first gives 23.0 + 0.04 = 23.04, whereas adding
    // first would give 23.08 and then 23.1.
    EXPECT_DOUBLE_EQ ((double) view.applyValueTransforms (ProbeView::levelID, 23.04), 23.04);
    EXPECT_EQ (view.applyValueTransforms (ProbeView::nameID, "x").toString(), "x");
}

TEST (ComponentView, MarksOnlyWholePixelAreasOfShowingViews)
{
    Shown view (bounds);
    auto& optimiser = view.getRepaintAreaOptimizer();

    // Edges are rounded, not sizes: 10 and 10.4 both become 10, which leaves no width and so
    // nothing to mark.
    view.levelArea = { 10.0f, 5.0f, 0.4f, 10.0f };
    view.setValue (ProbeView::levelID, 1.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int>());

    view.levelArea = { 10.4f, 5.6f, 10.2f, 5.2f }; // left 10, top 6, right 21, bottom 11
    view.setValue (ProbeView::levelID, 2.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int> (10, 6, 11, 5));

    view.levelArea = { std::nanf (""), 0.0f, 10.0f, 10.0f };
    // Drops the rectangle still pending from the step before, which would otherwise hide whether
    // the NaN area was ignored.
    optimiser.clear();
    view.setValue (ProbeView::levelID, 3.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int>());

    // A hidden view stores values but marks nothing.
    view.levelArea = { 10.0f, 5.0f, 20.0f, 10.0f };
    view.setVisible (false);
    view.setValue (ProbeView::levelID, 4.0);
    EXPECT_EQ ((double) view.getValue (ProbeView::levelID), 4.0);
    EXPECT_EQ (optimiser.getPendingArea(), juce::Rectangle<int>());
}

TEST (ComponentView, AChangeRepaintsOnlyItsValuesArea)
{
    Shown view (bounds);
    view.setValue (ProbeView::levelID, 1.0);

    const juce::Rectangle<int> nameArea (10, 30, 60, 10);
    // The attempt number becomes the value, so each attempt is a real change; repeating one text
    // would notify nothing and cause no paint.
    const auto clips = view.clipsAfter ([&] (int attempt) { view.setValue (ProbeView::nameID, juce::String (attempt)); }, nameArea);
    ASSERT_FALSE (clips.empty());
    juce::Rectangle<int> painted;
    for (const auto& clip : clips)
    {
        EXPECT_TRUE (nameArea.contains (clip)) << clip.toString();
        painted = painted.getUnion (clip);
    }
    // The loop shows that no clip goes beyond the name area; the union shows that no part of it
    // was missed.
    EXPECT_EQ (painted, nameArea);
}

TEST (ComponentView, EqualScaleDescriptionChangesNothing)
{
    ProbeView view;
    EXPECT_EQ (view.getScaleDescription().getPoints().size(), 2u);
    EXPECT_EQ (view.getScaleDescription().getPoints().front().value, std::numeric_limits<float>::lowest());

    // An equal copy must not call the hook, while a difference in the text alone, with the same
    // points, must.
    auto scale = view.getScaleDescription();
    view.setScaleDescription (scale);
    EXPECT_EQ (view.scaleChanges, 0);
    scale.setText ("LUFS");
    view.setScaleDescription (scale);
    EXPECT_EQ (view.scaleChanges, 1);
    EXPECT_TRUE (view.isOpaque());
}

TEST (ComponentView, ThreadedSettersUnderTheMessageManagerLockWhileTheViewPaints)
{
    Shown view (bounds);
    std::atomic<bool> done { false };

    std::thread setter ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            // Taken anew in each round, so the message thread gets to run between two sets. The
            // lock is granted only when the message thread cooperates, which is why the main loop
            // has to keep pumping.
            const juce::MessageManagerLock mml;
            view.setValue (ProbeView::levelID, (double) i);
            view.setValue (ProbeView::nameID, juce::String (i));
        }
        // Set after the last lock has been released. Joining before this point could deadlock,
        // with the main thread waiting in join and the setter waiting for the lock.
        done = true;
    });

    while (! done)
    {
        (void) view.getValue (ProbeView::levelID);
        // Asks for a paint in every round, so painting and setting really alternate.
        view.repaint();
        orvala::test::pumpMessages (2);
    }
    setter.join();
    EXPECT_EQ ((double) view.getValue (ProbeView::levelID), 199.0);
}

TEST (ComponentView, ThreadedSettersOfReadOutsAndBarsWhileTheyPaint)
{
    // As the dropped-file measurement does: its thread sets values under the message-manager
    // lock while the message thread reads them and paints.
    orvala::test::ShownView<SmallNumericView> readOut ({ 0, 0, 120, 60 });
    orvala::test::ShownView<StandardBarMeterView> bar ({ 0, 0, 20, 200 });
    // The values set below stay on this scale: with i up to 199 the bar reaches -59.7 and the
    // needle -19.9.
    bar.setScaleDescription ({ { { -60.0f, 0.0f }, { 0.0f, 1.0f } }, "LUFS" });
    std::atomic<bool> done { false };

    std::thread setter ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            const juce::MessageManagerLock mml;
            readOut.setValue (BaseNumericView::numberDisplayID, -0.3 * i);
            readOut.setValue (BaseNumericView::parameterNameID, juce::String (i));
            bar.setValue (StandardBarMeterView::ViewableIDs::barMax, -0.3 * i);
            bar.setValue (StandardBarMeterView::ViewableIDs::barNeedleMax, -0.1 * i);
        }
        done = true;
    });

    while (! done)
    {
        (void) readOut.getDisplayText (BaseNumericView::numberDisplayID);
        (void) bar.getValue (StandardBarMeterView::ViewableIDs::barMax);
        orvala::test::pumpMessages (2);
    }
    setter.join();
    // The last round sets -0.3 * 199 = -59.7, shown with one decimal.
    EXPECT_EQ (readOut.getDisplayText (BaseNumericView::numberDisplayID), "-59.7");
}
