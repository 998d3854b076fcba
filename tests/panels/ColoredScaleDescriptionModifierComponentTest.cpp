/*
 * Drives the colour-scale editor through a settings tree, from both sides: moving its slider's
 * thumbs must reach the stored description, and replacing the description must reach the slider.
 * The fixture listens to the tree and counts property changes, which shows when the editor writes
 * and when it stays quiet. The editor reacts through the message loop, so the tests pump messages
 * before they look at the results. The last test swaps in a recording image cache to see which
 * areas the slider asks to have repainted.
 */
#include "panels/ColoredScaleDescriptionModifierComponent.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Point = tulmar::ScaleDescription::Point;

namespace
{
const juce::Identifier key ("colours");

ColoredScaleDescription describe (std::vector<Point> points)
{
    // Four points bound three segments, one for each colour; the inner two points are the
    // boundaries that can be dragged.
    return { tulmar::ScaleDescription (std::move (points), "LUFS"),
             { juce::Colours::green, juce::Colours::yellow, juce::Colours::red } };
}

/** A settings tree with one colour description, counting the writes to it. */
struct Fixture : juce::ValueTree::Listener
{
    explicit Fixture (const ColoredScaleDescription& initial)
    {
        ensureJuceStarted();
        cached.referTo (tree, key, nullptr);
        // Stored before the listener is added, so the initial value does not count as a write,
        // while anything the editor writes from its construction on does.
        cached = initial;
        tree.addListener (this);
        editor = std::make_unique<ColoredScaleDescriptionModifierComponent> (cached);
        editor->setSize (400, 60);
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++writes; }

    std::vector<Point> stored()
    {
        // Reads the property back from the tree, so the comparison is with what was really stored
        // and not with a value held in the cache.
        cached.forceUpdateOfCachedValue();
        return cached.get().scale.getPoints();
    }

    juce::ValueTree tree { "UI" };
    juce::CachedValue<ColoredScaleDescription> cached;
    // Declared after the tree and the cached value it is built on, so it is destroyed before them.
    std::unique_ptr<ColoredScaleDescriptionModifierComponent> editor;
    int writes = 0;
};

void expectPoints (const std::vector<Point>& actual, const std::vector<Point>& expected)
{
    // A failed ASSERT leaves only this helper, which keeps the loop from indexing past the shorter
    // list; the calling test goes on.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_FLOAT_EQ (actual[i].value, expected[i].value) << "point " << i;
        EXPECT_NEAR (actual[i].position, expected[i].position, 1e-6f) << "point " << i;
    }
}
} // namespace

TEST (ColoredScaleDescriptionModifierComponent, ThumbsAreTheInnerBoundariesAndSnapToWholeNumbers)
{
    Fixture f (describe ({ { -59.0f, 0.0f }, { -23.0f, 0.6f }, { -14.0f, 0.8f }, { -5.0f, 1.0f } }));
    auto& slider = f.editor->getSlider();
    EXPECT_EQ (slider.getBounds(), f.editor->getLocalBounds());
    EXPECT_FLOAT_EQ (slider.getRangeStart(), -59.0f);
    EXPECT_FLOAT_EQ (slider.getRangeEnd(), -5.0f);
    ASSERT_EQ (slider.getNumThumbs(), 2);
    EXPECT_FLOAT_EQ (slider.getThumbValue (0), -23.0f);
    EXPECT_FLOAT_EQ (slider.getThumbValue (1), -14.0f);
    pumpMessages (30);
    // The given 0.6 is not the linear place of -23, which is 36/54, so an editor that straightened
    // positions on opening would be caught here.
    EXPECT_EQ (f.writes, 0) << "showing writes nothing";

    // Dragged to -20.4: -20 is stored, every inner point at its linear place between the ends.
    slider.setThumbValue (0, -20.4f);
    ASSERT_TRUE (pumpUntil ([&] { return f.writes > 0; }));
    // The range spans 54, so -20 lies at 39/54 and -14 at 45/54. The second point's position
    // changes from 0.8 although its thumb was not touched.
    expectPoints (f.stored(), { { -59.0f, 0.0f }, { -20.0f, 39.0f / 54.0f }, { -14.0f, 45.0f / 54.0f }, { -5.0f, 1.0f } });
    EXPECT_EQ (f.cached.get().colours.size(), 3u) << "colours stay";
    pumpMessages (50);
    // The editor's own write also changes the tree it follows; the count staying at 1 shows that
    // this does not set off another write.
    EXPECT_EQ (f.writes, 1);

    // Thumbs stop at their neighbours.
    slider.setThumbValue (0, -3.0f);
    EXPECT_FLOAT_EQ (slider.getThumbValue (0), -14.0f);
}

TEST (ColoredScaleDescriptionModifierComponent, OutsideChangesMoveTheThumbsAndWriteOnlyWhenABoundaryMoved)
{
    Fixture f (describe ({ { -59.0f, 0.0f }, { -23.0f, 0.6f }, { -14.0f, 0.8f }, { -5.0f, 1.0f } }));
    auto& slider = f.editor->getSlider();

    // Same boundaries, other positions: followed, nothing written back.
    f.cached = describe ({ { -59.0f, 0.0f }, { -23.0f, 0.5f }, { -14.0f, 0.9f }, { -5.0f, 1.0f } });
    // The assignment above is itself a write, so the count starts again here and what follows is
    // the editor's doing.
    f.writes = 0;
    pumpMessages (100);
    EXPECT_EQ (f.writes, 0);
    expectPoints (f.stored(), { { -59.0f, 0.0f }, { -23.0f, 0.5f }, { -14.0f, 0.9f }, { -5.0f, 1.0f } });

    // Storing what is stored writes nothing.
    f.cached.setValue (f.cached.get(), nullptr);
    // CachedValue compares the new value with the current one before it touches the tree, so this
    // relies on descriptions comparing equal by content.
    EXPECT_EQ (f.writes, 0);

    // A moved boundary and range: the slider follows, and one write puts the points in line.
    f.cached = describe ({ { -60.0f, 0.0f }, { -30.0f, 0.7f }, { -14.0f, 0.9f }, { 0.0f, 1.0f } });
    f.writes = 0;
    ASSERT_TRUE (pumpUntil ([&] { return f.writes > 0; }));
    pumpMessages (100);
    EXPECT_EQ (f.writes, 1);
    EXPECT_FLOAT_EQ (slider.getRangeStart(), -60.0f);
    EXPECT_FLOAT_EQ (slider.getRangeEnd(), 0.0f);
    EXPECT_FLOAT_EQ (slider.getThumbValue (0), -30.0f);
    // The range now spans 60: -30 moves from 0.7 to 30/60 and -14 from 0.9 to 46/60.
    expectPoints (f.stored(), { { -60.0f, 0.0f }, { -30.0f, 0.5f }, { -14.0f, 46.0f / 60.0f }, { 0.0f, 1.0f } });

    // Fewer than three points: no thumbs, nothing to edit.
    f.cached = describe ({ { -60.0f, 0.0f }, { 0.0f, 1.0f } });
    pumpMessages (100);
    EXPECT_EQ (slider.getNumThumbs(), 0);
}

TEST (ColoredScaleDescriptionModifierComponent, OtherColoursRepaintTheTrackAtOnce)
{
    // The track is drawn in the description's colours: a colour theme, which moves no boundary,
    // must still have it drawn again.
    Fixture f (describe ({ { -59.0f, 0.0f }, { -23.0f, 0.6f }, { -14.0f, 0.8f }, { -5.0f, 1.0f } }));
    auto& slider = f.editor->getSlider();
    // JUCE passes repaint requests to the cached image only while the component is visible;
    // without this the recorder would stay empty.
    slider.setVisible (true);

    /** Records what the slider asks to have drawn again. */
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (juce::Component& c) : component (c) {}
        void paint (juce::Graphics& g) override { component.paintEntireComponent (g, true); }
        // Repaints of the whole component arrive here and not in invalidate(), so they are
        // forwarded to be recorded too.
        bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return true;
        }
        void releaseResources() override {}
        juce::Component& component;
        juce::RectangleList<int> asked;
    };
    auto* recorder = new Recorder (slider);
    slider.setCachedComponentImage (recorder); // owned by the slider
    pumpMessages (50);
    // Drops the requests left over from setting up, so that only the colour change can satisfy the
    // check below.
    recorder->asked.clear();

    auto themed = f.cached.get();
    // The points stay as they were, so no thumb movement can cause the repaint.
    themed.colours = { juce::Colours::blue, juce::Colours::pink, juce::Colours::orange };
    f.cached = themed;
    // The list may cover the track with several rectangles together; one single request for all of
    // it is not required.
    EXPECT_TRUE (pumpUntil ([&] { return recorder->asked.containsRectangle (slider.getSliderArea()); }))
        << recorder->asked.getBounds().toString() << " of " << slider.getSliderArea().toString();
    // Deletes the recorder while the slider it refers to still exists; the raw pointer must not be
    // used after this.
    slider.setCachedComponentImage (nullptr);
}
