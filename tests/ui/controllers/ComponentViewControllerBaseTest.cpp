/*
 * Checks when a view controller hands views to `update`: a new view alone as it is added, and the
 * views still alive once a watched property changes. A counting subclass records the list size and
 * the property given as the cause, so the test reads both paths from its two vectors. The test
 * pumps messages before it reads the effect of a change, but expects that of `addView` on return.
 */
#include "ui/controllers/ComponentViewControllerBase.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
struct PlainView : ComponentView
{
    void valueChanged (ViewValueIdentifier) override {}
    void paintView (juce::Graphics&) override {}
};

struct CountingController : ComponentViewControllerBase
{
    void update (ViewList& views) override
    {
        sizes.push_back (views.size());
        properties.push_back (getLastChangedProperty().toString());
    }
    std::vector<size_t> sizes;
    std::vector<juce::String> properties;
};

const juce::Identifier wideMode ("loudnessScaleWideMode");
} // namespace

TEST (ComponentViewControllerBase, StylesAddedViewsAtOnceAndAllLiveViewsOnChanges)
{
    orvala::test::ensureJuceStarted();
    juce::ValueTree settings ("UI");
    CountingController controller;
    controller.listenTo ({ settings, wideMode });

    PlainView kept;
    auto dropped = std::make_unique<PlainView>();
    controller.addView (&kept);
    controller.addView (dropped.get());
    controller.addView (&kept); // listed twice
    EXPECT_EQ (controller.sizes, (std::vector<size_t> { 1, 1, 1 }));
    EXPECT_EQ (controller.properties.back(), "undefined");

    dropped.reset();
    // Both remaining entries are `kept`: it was added twice and duplicates are not merged, so the
    // fourth update gets 2 views, not 1.
    settings.setProperty (wideMode, false, nullptr);
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return controller.sizes.size() == 4; }));
    EXPECT_EQ (controller.sizes.back(), 2u); // the deleted view is gone
    EXPECT_EQ (controller.properties.back(), "loudnessScaleWideMode");
    EXPECT_TRUE ((bool) controller.getPropertyValue (wideMode, true) == false);

    // A change on another thread arrives on the message thread.
    std::thread ([&] { settings.setProperty (wideMode, true, nullptr); }).join();
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return controller.sizes.size() == 5; }));

    // A null view is expected to cause an update with one entry, not to be skipped.
    controller.addView (nullptr);
    EXPECT_EQ (controller.sizes.back(), 1u);
}
