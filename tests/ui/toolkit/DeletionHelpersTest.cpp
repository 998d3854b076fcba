/*
 * Checks helpers that tie an object's or a look-and-feel's life to a component, then component
 * selection by tokens, the logo artwork and its recolouring, and two small painted components. The
 * lifetime tests watch a live count or a flag set in a destructor, so they can tell a deletion
 * inside the component's destructor from one queued on the message loop, and they pump the loop
 * for the latter. The logo tests parse the SVG artwork into outlines and derive expected letter
 * shapes and pixel positions from them.
 */
#include "ui/toolkit/ColoredBox.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ComponentSelection.h"
#include "ui/toolkit/DrawableComponent.h"
#include "ui/toolkit/TulmarLogo.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
// Keeps a count of living instances in the caller's int: up on construction, down on destruction.
// That int has to outlive the instances, including one whose deletion is still queued.
struct Tracked
{
    explicit Tracked (int& liveCount) : live (liveCount) { ++live; }
    ~Tracked() { --live; }
    int& live;
};

// Calls the given function from its destructor, so a test learns the moment of deletion. The
// function must not be empty: calling an empty std::function throws, and a throw out of a
// destructor ends the program.
struct TrackedLookAndFeel : juce::LookAndFeel_V4
{
    explicit TrackedLookAndFeel (std::function<void()> onDelete) : deleted (std::move (onDelete)) {}
    ~TrackedLookAndFeel() override { deleted(); }
    std::function<void()> deleted;
};
} // namespace

TEST (ComponentOwnedObjectDeleteHelper, DeletesWithTheComponentAtOnceOrLater)
{
    for (const bool async : { false, true })
    {
        int live = 0;
        auto component = std::make_unique<juce::Component>();
        auto* object = tulmar::ComponentOwnedObjectDeleteHelper<Tracked>::attach (
            *component, std::make_unique<Tracked> (live), async);
        ASSERT_NE (object, nullptr);
        EXPECT_EQ (live, 1);

        component.reset();
        // With async the object survives its component, so the count is still 1 straight after the
        // reset; without it the count is already 0.
        EXPECT_EQ (live, async ? 1 : 0) << async;
        // In the async case this wait also protects the local count: leaving the loop body with
        // the deletion still queued would let the destructor write to an int that is gone.
        EXPECT_TRUE (pumpUntil ([&] { return live == 0; })) << async;
    }
}

TEST (ComponentOwnedObjectDeleteHelper, ListenerHearsBeforeTheObjectGoes)
{
    // Writes what it hears into the test's locals through references. Ownership of the listener
    // passes to attach, so the test cannot rely on reading the listener itself afterwards.
    struct Listener : tulmar::ComponentOwnedObjectDeleteHelper<Tracked>::Listener
    {
        Listener (juce::Component*& c, Tracked*& o, int& liveAtCall) : component (c), object (o), live (liveAtCall) {}
        void aboutToDeleteObject (juce::Component& c, Tracked* o) override
        {
            component = &c;
            object = o;
            // Reads through the object, which is valid only while it still exists. A count of 1
            // here means that its destructor has not run.
            live = o->live;
        }
        juce::Component*& component;
        Tracked*& object;
        int& live;
    };

    // liveAtCall starts at -1, which the count never reaches here, so a listener that is not
    // called fails the later check for 1.
    int live = 0, liveAtCall = -1;
    juce::Component* heardComponent = nullptr;
    Tracked* heardObject = nullptr;
    auto component = std::make_unique<juce::Component>();
    // Kept for comparing addresses only; it dangles after the reset and must not be dereferenced.
    auto* raw = component.get();
    auto* object = tulmar::ComponentOwnedObjectDeleteHelper<Tracked>::attach (
        *component, std::make_unique<Tracked> (live), false,
        std::make_unique<Listener> (heardComponent, heardObject, liveAtCall));
    component.reset();
    EXPECT_EQ (heardComponent, raw);
    EXPECT_EQ (heardObject, object);
    EXPECT_EQ (liveAtCall, 1);
    EXPECT_EQ (live, 0);
}

TEST (ComponentOwnedLookAndFeelDeleteHelper, ComponentLosesItsLookAndFeelBeforeItIsDeleted)
{
    bool deleted = false;
    auto laf = std::make_unique<TrackedLookAndFeel> ([&] { deleted = true; });
    auto* lafRaw = laf.get();
    auto component = std::make_unique<juce::Component>();
    EXPECT_EQ (tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (*component, std::move (laf)), lafRaw);
    EXPECT_EQ (&component->getLookAndFeel(), lafRaw);

    // A child sees the change that the component's loss of its look-and-feel sends.
    struct Child : juce::Component
    {
        explicit Child (bool& d) : deleted (d) {}
        void lookAndFeelChanged() override
        {
            lookAndFeelWhenChanged = &getLookAndFeel();
            deletedWhenChanged = deleted;
        }
        bool& deleted;
        juce::LookAndFeel* lookAndFeelWhenChanged = nullptr;
        // Starts as true so that a callback that never comes fails the test. The null pointer
        // above could not show that, as null also differs from lafRaw.
        bool deletedWhenChanged = true;
    } child (deleted);
    // The child is a local and outlives the component: a juce::Component detaches its children
    // when it is destroyed and does not delete them.
    component->addAndMakeVisible (child);
    component.reset();

    EXPECT_NE (child.lookAndFeelWhenChanged, lafRaw);
    EXPECT_FALSE (child.deletedWhenChanged);
    EXPECT_FALSE (deleted); // later, on the message thread
    EXPECT_TRUE (pumpUntil ([&] { return deleted; }));
}

// Asks for a deferred deletion, yet expects the object to go inside component.reset(), because a
// stopping loop may not deliver it later. The result travels as the exit code, 0 for a count of 0
// and 1 otherwise. std::_Exit leaves at once, without running static destructors or exit handlers.
TEST (ComponentOwnedObjectDeleteHelper, DeletesAtOnceWhenTheMessageLoopIsStopping)
{
    // Stopping the message loop cannot be undone in this process: the case runs in a child.
    EXPECT_EXIT (
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            int live = 0;
            auto component = std::make_unique<juce::Component>();
            tulmar::ComponentOwnedObjectDeleteHelper<Tracked>::attach (*component, std::make_unique<Tracked> (live), true);
            component.reset();
            std::_Exit (live == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (ComponentOwnedObjectDeleteHelper, OwnersDyingWithDeletionsPendingLeaveNothingBehind)
{
    // Parents and the children they own die while earlier deletions are still queued.
    struct Owner : juce::Component
    {
        explicit Owner (int& live)
        {
            addAndMakeVisible (child);
            tulmar::ComponentOwnedObjectDeleteHelper<Tracked>::attach (*this, std::make_unique<Tracked> (live), true);
            tulmar::ComponentOwnedObjectDeleteHelper<Tracked>::attach (child, std::make_unique<Tracked> (live), true);
        }
        // Being a member, it is destroyed before the juce::Component base of its owner, so the
        // child's deletion is triggered while the parent's base part still exists.
        juce::Component child;
    };

    int live = 0;
    for (int i = 0; i < 50; ++i)
    {
        auto owner = std::make_unique<Owner> (live);
        owner.reset();
        // Pumps at i = 0, 10, 20, 30 and 40, so queued deletions run between the lives of later
        // owners. The nine owners after the last pump queue two objects each, which leaves at
        // least 18 waiting when the loop ends.
        if (i % 10 == 0)
            pumpMessages (1);
    }
    EXPECT_GT (live, 0);
    EXPECT_TRUE (pumpUntil ([&] { return live == 0; }));
}

//==============================================================================
TEST (ComponentSelection, SelectsByTokens)
{
    // Locals die in reverse order, so the children leave their parents before root is destroyed.
    juce::Component root, a, b, deep;
    // a has an ID but no name and b a name but no ID, so a token that looked at the wrong property
    // would select nothing or the wrong component.
    a.setComponentID ("a");
    b.setName ("named");
    deep.setComponentID ("deep");
    root.addChildComponent (a);
    root.addChildComponent (b);
    a.addChildComponent (deep);

    using S = tulmar::ComponentSelection;
    // Without tokens the selection is the starting component itself.
    EXPECT_EQ (S::select (root, {}), juce::Array<juce::Component*> { &root });
    // A plain token compares the component ID; braces, as in the next check, compare the name.
    EXPECT_EQ (S::select (root, { "a" }), juce::Array<juce::Component*> { &a });
    EXPECT_EQ (S::select (root, { "{named}" }), juce::Array<juce::Component*> { &b });
    // The exclamation mark inverts the match among root's direct children, which leaves b.
    EXPECT_EQ (S::select (root, { "!a" }), juce::Array<juce::Component*> { &b });
    // One star steps down a single level, so "deep" is then looked for among the children of a and
    // b.
    EXPECT_EQ (S::select (root, { "*", "deep" }), juce::Array<juce::Component*> { &deep });
    EXPECT_EQ (S::select (root, { "**", "deep" }), juce::Array<juce::Component*> { &deep });
    // On its own, the double star gives the direct children but neither root nor the nested deep,
    // although followed by a token it does lead to deep.
    EXPECT_EQ (S::select (root, { "**" }), (juce::Array<juce::Component*> { &a, &b }));
    EXPECT_EQ (S::select (root, { "" }), juce::Array<juce::Component*>());
    // All four are juce::Components, yet the result holds two: a type token, like an ID, is
    // matched against direct children.
    EXPECT_EQ (S::select (root, { S::typeToken<juce::Component>() }), (juce::Array<juce::Component*> { &a, &b }));
}

namespace
{
/** The outline of the logo's path `id`, in view-box units, one path per closed outline. */
std::vector<juce::Path> outlinesOf (const juce::String& id)
{
    std::vector<juce::Path> outlines;
    const auto svg = juce::parseXML (tulmar::TulmarLogo::getArtwork());
    // Artwork that does not parse gives an empty list, which the callers' check for seven outlines
    // turns into a failure.
    if (svg == nullptr)
        return outlines;
    for (auto* element : svg->getChildWithTagNameIterator ("path"))
    {
        if (element->getStringAttribute ("id") != id)
            continue;
        const auto path = juce::Drawable::parseSVGPath (element->getStringAttribute ("d"));
        juce::Path::Iterator it (path);
        while (it.next())
        {
            using E = juce::Path::Iterator::PathElementType;
            // Each new sub-path opens an entry of its own and the following elements go to the
            // newest entry. Elements that come before the first start have no outline to join and
            // are dropped.
            if (it.elementType == E::startNewSubPath)
                outlines.emplace_back().startNewSubPath (it.x1, it.y1);
            else if (outlines.empty())
                continue;
            else if (it.elementType == E::lineTo)
                outlines.back().lineTo (it.x1, it.y1);
            else if (it.elementType == E::quadraticTo)
                outlines.back().quadraticTo (it.x1, it.y1, it.x2, it.y2);
            else if (it.elementType == E::cubicTo)
                outlines.back().cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
            else
                outlines.back().closeSubPath();
        }
    }
    return outlines;
}
} // namespace

TEST (TulmarLogo, TheWordMarkIsTheWordTulmarInOutlines)
{
    // Six letters left to right, "a" with its counter: t, u, l, m, a (2), r.
    const auto word = outlinesOf ("tulmar");
    // Has to be an ASSERT, since the fixed indices below would run past the end of a shorter list.
    ASSERT_EQ (word.size(), 7u);
    std::vector<juce::Rectangle<float>> letters;
    for (const auto& outline : word)
        letters.push_back (outline.getBounds());
    // The counter follows its letter, at index 5. Once it is erased, r moves from 6 to 5 and the
    // indices 0 to 5 match the six letters.
    const auto counter = letters[5];
    letters.erase (letters.begin() + 5);
    EXPECT_TRUE (letters[4].contains (counter)) << "the counter of the a";
    for (std::size_t i = 1; i < letters.size(); ++i)
        EXPECT_GT (letters[i].getX(), letters[i - 1].getRight() - 1.0f) << "letter " << i << " follows the one before";

    // One line of lower-case letters on a common base line: the l the tallest, the t above the
    // x-height, u, m, a and r of one height; the m the widest.
    const auto& [t, u, l, m, a, r] = std::tie (letters[0], letters[1], letters[2], letters[3], letters[4], letters[5]);
    for (const auto* letter : { &t, &u, &l, &m, &a, &r })
        EXPECT_NEAR (letter->getBottom(), l.getBottom(), 3.0f);
    for (const auto* letter : { &u, &a, &r })
        EXPECT_NEAR (letter->getHeight(), m.getHeight(), 4.0f);
    EXPECT_GT (t.getHeight(), m.getHeight() * 1.2f);
    EXPECT_GT (l.getHeight(), t.getHeight());
    for (const auto* letter : { &t, &u, &l, &a, &r })
        EXPECT_GT (m.getWidth(), letter->getWidth());
    EXPECT_GT (m.getWidth(), l.getWidth() * 3.0f);
}

TEST (TulmarLogo, DrawsEachPartInItsColourFittedAndCentred)
{
    const auto bubbles = juce::Colour (0xffadff2f), wordMark = juce::Colour (0xffff4060);
    tulmar::TulmarLogo logo (bubbles, wordMark);
    logo.setBounds (0, 0, 400, 200);
    const auto image = renderToPng (logo);

    // The artwork spans 80 .. 720 of 800 units both ways: 200 px square, centred at x 100 .. 300.
    const auto unit = 200.0f / 640.0f;
    // Maps view-box units to image pixels. With unit = 0.3125, the point (400, 230) gives x = 100
    // + 320 * 0.3125 = 200 and y = 150 * 0.3125 = 46.875, rounded to 47.
    auto at = [&] (juce::Point<float> p) {
        return juce::Point<int> (juce::roundToInt (100 + (p.x - 80) * unit), juce::roundToInt ((p.y - 80) * unit));
    };
    const auto word = outlinesOf ("tulmar");
    ASSERT_EQ (word.size(), 7u);
    const auto l = word[2].getBounds();
    EXPECT_TRUE (pixelIs (image, at ({ 400, 230 }), bubbles)); // the big bubble's centre
    EXPECT_TRUE (pixelIs (image, at (l.getCentre()), wordMark)); // the stem of the l
    // Halfway between y = 380 and the top of the m nothing may be painted, which also shows that
    // the logo draws no background.
    EXPECT_TRUE (pixelIs (image, at ({ 400, (380 + word[3].getBounds().getY()) * 0.5f }), juce::Colours::transparentBlack))
        << "between the big bubble and the m";
    const auto drawn = boundsOfPixelsUnlike (image, image.getBounds(), juce::Colours::transparentBlack, 0);
    // The height of 200 limits the scale, so the square leaves (400 - 200) / 2 = 100 px free on
    // either side. One pixel of tolerance covers soft edges.
    EXPECT_NEAR (drawn.getX(), 100, 1);
    EXPECT_NEAR (drawn.getRight(), 300, 1);
    EXPECT_NEAR (drawn.getHeight(), 200, 1);
}

TEST (TulmarLogo, RecolouringKeepsTransparentFillsTransparent)
{
    // Declared before the paths on purpose: a DrawableComposite deletes the children it still has,
    // so these locals must be destroyed, and so removed from it, first.
    juce::DrawableComposite composite;
    juce::DrawablePath visible, clear, gradientClear;
    visible.setFill (juce::Colours::white);
    visible.setStrokeFill (juce::Colours::transparentWhite);
    clear.setFill (juce::Colours::transparentBlack);
    gradientClear.setFill (juce::ColourGradient (juce::Colours::transparentBlack, 0, 0, juce::Colours::transparentWhite, 1, 1, false));
    composite.addAndMakeVisible (visible);
    composite.addAndMakeVisible (clear);
    composite.addAndMakeVisible (gradientClear);

    tulmar::recolourDrawable (composite, juce::Colours::red);
    EXPECT_EQ (visible.getFill().colour, juce::Colours::red);
    EXPECT_TRUE (visible.getStrokeFill().colour.isTransparent());
    EXPECT_TRUE (clear.getFill().colour.isTransparent());
    // A gradient is kept as a gradient; turning it into solid red would make an invisible shape
    // appear.
    EXPECT_TRUE (gradientClear.getFill().isGradient());
}

TEST (ColoredBox, FillsWithItsOwnColourOnly)
{
    juce::Component parent;
    auto box = tulmar::ColoredBox::withColour (juce::Colour (0xff171b21));
    tulmar::ColoredBox unset (0x7f000999);
    // Gives the parent a red under the very ID that unset uses. The black expected below shows
    // that unset does not look to its parent.
    parent.setColour (0x7f000999, juce::Colours::red); // not inherited
    parent.addAndMakeVisible (unset);
    box->setBounds (0, 0, 10, 10);
    unset.setBounds (0, 0, 10, 10);
    EXPECT_TRUE (pixelIs (render (*box), { 5, 5 }, juce::Colour (0xff171b21)));
    EXPECT_TRUE (pixelIs (render (unset), { 5, 5 }, juce::Colours::black));

    auto path = std::make_unique<juce::DrawablePath>();
    path->setPath ([] { juce::Path p; p.addRectangle (0, 0, 10, 10); return p; }());
    path->setFill (juce::Colours::white);
    tulmar::DrawableComponent drawable (std::move (path));
    drawable.setBounds (0, 0, 40, 20);
    const auto image = render (drawable);
    // The 10 x 10 path is scaled by 2 to fit the height of 20 and centred in the width of 40, so
    // it covers x = 10 to 30. The point at x = 20 is inside it and x = 5 is outside.
    EXPECT_TRUE (pixelIs (image, { 20, 10 }, juce::Colours::white));
    EXPECT_TRUE (pixelIs (image, { 5, 10 }, juce::Colours::transparentBlack));
}
