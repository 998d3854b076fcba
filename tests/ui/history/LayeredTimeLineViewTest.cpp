/*
 * Checks how a layered time line view passes its time range, bounds, visibility, highlighting and
 * repaint rate on to the layers it holds. Each test builds a fresh fixture, whose view starts
 * visible but without a size, and adds probe layers that count the callbacks reaching them. Ranges
 * go in as a view value and are read back from the layers, so the view needs a width before a
 * range is shown. Layers are addressed by the name they were added with, and the tests also try
 * names that match no layer.
 */
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Layer = LayeredTimeLineView::LayerBaseView;

namespace
{
/** A layer that records what reaches it. */
struct ProbeLayer : Layer
{
    explicit ProbeLayer (const juce::Identifier& id) : Layer (id) {}

    // Counts any value change, whichever identifier it carries, so a test compares counts around
    // the calls it is interested in.
    void valueChanged (ViewValueIdentifier) override { ++rangeChanges; }
    void highlightStateChanged() override { ++highlightChanges; }
    void paintView (juce::Graphics&) override {}

    int rangeChanges = 0;
    int highlightChanges = 0;
};

struct Fixture
{
    Fixture()
    {
        ensureJuceStarted();
        view.setVisible (true);
    }

    ProbeLayer& add (const char* name)
    {
        // The reference is taken before the move, which empties the pointer. It stays usable only
        // as long as the view keeps the layer.
        auto layer = std::make_unique<ProbeLayer> (juce::Identifier (name));
        auto& ref = *layer;
        view.addLayer (std::move (layer));
        return ref;
    }

    void show (const Audio::TimeRange& r) { view.setValue (LayeredTimeLineView::ViewableIDs::timeRange, toVar (r)); }

    LayeredTimeLineView view;
};
} // namespace

TEST (LayeredTimeLineView, PassesItsRangeToEveryLayerAtPixelScale)
{
    Fixture f;
    auto& a = f.add ("a");

    // Without a width the view takes no range; once it has one, the next range goes through.
    f.show (rangeAt (0, 48000));
    EXPECT_EQ (a.getTimeRange(), Audio::TimeRange {});
    f.view.setBounds (0, 0, 100, 50);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    f.show (rangeAt (0, 48000));
    EXPECT_EQ (a.getTimeRange(), rangeAt (0, 48000));

    // The same range, or one whose ends give the same float pixel positions, does not reach the
    // layers (2^30 samples on: positions differing by one sample are the same float).
    const auto far = std::int64_t { 1 } << 30;
    // At 100 pixels for 48000 samples a pixel is 480 samples, so this start lies near pixel
    // 2236962.13. Floats of that size are 0.25 apart, while one sample moves the position by about
    // 0.002, too little to give another float.
    f.show (rangeAt (far, far + 48000));
    const int before = a.rangeChanges;
    f.show (rangeAt (far, far + 48000));
    f.show (rangeAt (far + 1, far + 48001));
    EXPECT_EQ (a.rangeChanges, before);
    EXPECT_EQ (a.getTimeRange(), rangeAt (far, far + 48000));
    // 480 samples from zero is exactly one pixel, which a float can tell apart, so this range gets
    // through.
    f.show (rangeAt (480, 48480));
    EXPECT_EQ (a.getTimeRange(), rangeAt (480, 48480));

    // A layer added later gets the current range at once; an unordered range arrives ordered.
    auto& b = f.add ("b");
    EXPECT_EQ (b.getTimeRange(), rangeAt (480, 48480));
    f.show ({ { 96000, 48000.0 }, { 0, 48000.0 } });
    EXPECT_EQ (b.getTimeRange(), rangeAt (0, 96000));
}

TEST (LayeredTimeLineView, ShowsHidesAndPlacesLayersByName)
{
    Fixture f;
    f.view.setBounds (0, 0, 200, 100);
    auto& a = f.add ("a");
    auto& b = f.add ("b");
    EXPECT_TRUE (a.isVisible() && b.isVisible());

    // Hiding must touch the named layer only, and a name without a layer must leave the others as
    // they are.
    f.view.setLayerVisible ("b", false);
    f.view.setLayerVisible ("nothing", false);
    EXPECT_TRUE (a.isVisible());
    EXPECT_FALSE (b.isVisible());

    // The strip is cut from a temporary copy of the owner's bounds: the bottom 20 of 200 x 100
    // start at y 80. As the function asks the owner for its size, a view 300 wide gives a strip
    // 300 wide.
    f.view.setLayerBoundsFunction ("a", [] (const Layer& l) { return l.getOwner()->getLocalBounds().removeFromBottom (20); });
    f.view.setLayerBoundsFunction ("nothing", [] (const Layer&) { return juce::Rectangle<int> (1, 1, 1, 1); });
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 80, 200, 20));
    f.view.setBounds (0, 0, 300, 100);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 80, 300, 20)) << "the function stays in force";

    EXPECT_TRUE (f.view.isViewOrLayer (&f.view));
    // This layer is hidden by now and still counts as one of the view's layers.
    EXPECT_TRUE (f.view.isViewOrLayer (&b));
    juce::Component stranger;
    EXPECT_FALSE (f.view.isViewOrLayer (&stranger));
}

TEST (LayeredTimeLineView, HighlightDimsTheOthersAndRestoresTheStackingOrder)
{
    Fixture f;
    auto& a = f.add ("a");
    auto& b = f.add ("b");
    auto& c = f.add ("c");
    using State = Layer::HighlightState;

    f.view.highlightLayer ("a", true);
    EXPECT_EQ (a.getHighlightState(), State::highlighted);
    EXPECT_EQ (b.getHighlightState(), State::dimmed);
    // JUCE paints children in list order, so the last child lies on top.
    EXPECT_EQ (f.view.getChildren().getLast(), &a) << "the highlighted layer comes to the front";

    f.view.highlightLayer ("a", false);
    for (auto* l : { &a, &b, &c })
    {
        EXPECT_EQ (l->getHighlightState(), State::normal);
        // One call came when highlighting began and one when it ended, for the highlighted layer
        // and the dimmed ones alike.
        EXPECT_EQ (l->highlightChanges, 2) << "told once per change";
    }
    EXPECT_EQ (f.view.getChildren(), (juce::Array<juce::Component*> { &a, &b, &c }));

    // An unknown name dims every layer.
    f.view.highlightLayer ("nothing", true);
    EXPECT_EQ (c.getHighlightState(), State::dimmed);
}

TEST (LayeredTimeLineView, FrequentUpdateFlushesVisibleLayersAtOnce)
{
    Fixture f;
    f.view.setBounds (0, 0, 100, 50);
    auto& a = f.add ("a");
    auto& hidden = f.add ("hidden");
    f.view.setLayerVisible ("hidden", false);

    // Rounded to a whole number so that the rates can be compared exactly. Rate 30 is the normal
    // state of a visible layer; a hidden one has 0 even without frequent updates.
    const auto rateOf = [] (Layer& l) { return juce::roundToInt (l.getRepaintAreaOptimizer().getRate()); };
    EXPECT_EQ (rateOf (a), 30);
    EXPECT_EQ (rateOf (hidden), 0);
    f.view.setFrequentUpdate (true);
    EXPECT_EQ (rateOf (a), 0);
    f.view.setFrequentUpdate (false);
    EXPECT_EQ (rateOf (a), 30);
}

TEST (LayeredTimeLineView, PaintsItsBackgroundUnderTheLayers)
{
    Fixture f;
    f.view.setBounds (0, 0, 40, 20);
    f.view.setColour (LayeredTimeLineView::backgroundColourId, juce::Colour (0xff123456));
    const auto image = render (f.view);
    EXPECT_TRUE (pixelIs (image, { 20, 10 }, juce::Colour (0xff123456)));
}
