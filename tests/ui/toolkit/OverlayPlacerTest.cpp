/*
 * Exercises the layer beneath the dialogs: placing an overlay in a container over a target
 * component, keeping it aligned, and taking it away again. place() takes ownership of the overlay
 * and returns a weak pointer to the container, which becomes null once the container is deleted.
 * The tests follow that life through modal and non-modal use, immediate, deferred and animated
 * exits, and the deletion of the target. A counter tells when the overlay is destroyed and another
 * how often the exit callback ran. The last test covers the shadow frame that sits behind a
 * component and follows it.
 */
#include "ui/toolkit/ComponentFollowingShadowFrame.h"
#include "ui/toolkit/OverlayPlacer.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::OverlayPlacer;

namespace
{
// The counter belongs to the test and must outlive the overlay, since the destructor writes to it.
struct Counted : juce::Component
{
    explicit Counted (int& liveCount) : live (liveCount) { ++live; }
    ~Counted() override { --live; }
    int& live;
};

/** A window on the desktop filled by a button that counts its clicks. */
struct ButtonWindow
{
    ButtonWindow()
    {
        beneath.onClick = [this] { ++clicks; };
        window.setSize (200, 200);
        window.addAndMakeVisible (beneath);
        beneath.setBounds (0, 0, 200, 200);
    }

    juce::Component window;
    juce::TextButton beneath { "beneath" };
    int clicks = 0;
    // Declared after the components, so the desktop window and the mouse driver are destroyed
    // before the component they refer to.
    ScopedDesktopWindow onScreen { window };
    MouseDriver mouse { window };
};

// The returned coordinates are fixed: the lambda keeps its own copy of the bounds and ignores the
// target. A test that needs the overlay to follow its target replaces the function.
OverlayPlacer::Options optionsAt (juce::Rectangle<int> bounds, OverlayPlacer::Modality modality)
{
    OverlayPlacer::Options o;
    o.modality = modality;
    o.getCoordinates = [bounds] (const juce::Component&) { return OverlayPlacer::Coordinates { bounds }; };
    return o;
}
} // namespace

TEST (OverlayPlacer, PlacesOverTheTargetAndFollowsIt)
{
    juce::Component target;
    target.setSize (300, 200);
    int live = 0;
    std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
    auto* raw = overlay.get();

    auto options = optionsAt ({}, OverlayPlacer::Modality::modal);
    options.getCoordinates = [] (const juce::Component& t) {
        return OverlayPlacer::Coordinates { t.getLocalBounds().reduced (10) };
    };
    auto container = OverlayPlacer::place (overlay, target, options);
    ASSERT_NE (container.get(), nullptr);
    EXPECT_EQ (overlay, nullptr);
    EXPECT_EQ (container->getParentComponent(), &target);
    EXPECT_EQ (container->getBounds(), target.getLocalBounds());
    // 300 x 200 reduced by 10 on each side: (10, 10, 280, 180). After the resize to 400 x 100 the
    // same function gives (10, 10, 380, 80).
    EXPECT_EQ (raw->getBounds(), juce::Rectangle<int> (10, 10, 280, 180));
    EXPECT_TRUE (container->isAlwaysOnTop());

    target.setSize (400, 100);
    EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    EXPECT_EQ (raw->getBounds(), juce::Rectangle<int> (10, 10, 380, 80));

    // With false the container and its overlay are deleted before the call returns, so the weak
    // pointer is null on the next line.
    container->exit (false);
    EXPECT_EQ (container.get(), nullptr);
    EXPECT_EQ (live, 0);
}

TEST (OverlayPlacer, NothingToPlaceGivesNoContainer)
{
    juce::Component target;
    std::unique_ptr<juce::Component> none;
    EXPECT_EQ (OverlayPlacer::place (none, target, optionsAt ({}, OverlayPlacer::Modality::modal)).get(), nullptr);

    // A window without a content component offers nothing to place over, so the overlay isn't
    // taken and its counter stays untouched.
    juce::ResizableWindow emptyWindow ("w", false);
    int live = 0;
    std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
    EXPECT_EQ (OverlayPlacer::place (overlay, emptyWindow, optionsAt ({}, OverlayPlacer::Modality::modal)).get(), nullptr);
    EXPECT_NE (overlay, nullptr); // stays with the caller
}

TEST (OverlayPlacer, ExitRunsOnceAndDeletesOnce)
{
    juce::Component target;
    target.setSize (100, 100);
    int live = 0, exits = 0;
    for (const bool async : { true, false })
    {
        std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
        auto options = optionsAt ({ 0, 0, 50, 50 }, OverlayPlacer::Modality::nonModal);
        options.onExit = [&] { ++exits; };
        auto container = OverlayPlacer::place (overlay, target, options);
        container->dismiss (async);
        // The synchronous pass may already have deleted the container, so the weak pointer is
        // tested before use. In the asynchronous pass it still exists, and the repeated calls must
        // not add a second exit.
        if (container != nullptr)
        {
            container->dismiss (async);
            container->exit (false);
            EXPECT_TRUE (container->hasExited());
        }
        EXPECT_TRUE (pumpUntil ([&] { return live == 0; })) << async;
    }
    // One exit for each of the two passes, however often dismissal was requested.
    EXPECT_EQ (exits, 2);
}

TEST (OverlayPlacer, ExitAnimationNotifiesOnceAndDeletesAfterwards)
{
    juce::Component target;
    target.setSize (100, 100);
    int live = 0, exits = 0;
    std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
    auto options = optionsAt ({ 0, 0, 50, 50 }, OverlayPlacer::Modality::nonModal);
    options.onExit = [&] { ++exits; };
    auto container = OverlayPlacer::place (overlay, target, options);
    OverlayPlacer::ExitAnimation slide;
    slide.offset = { 0, 40 };
    slide.durationMs = 30;
    container->setExitAnimation (slide);
    container->dismiss (true);
    container->dismiss (true);
    // The callback runs as the exit starts, while the overlay lives on until the 30 ms slide is
    // over. The second dismissal neither notifies again nor cuts it short.
    EXPECT_EQ (exits, 1);
    EXPECT_EQ (live, 1);
    EXPECT_TRUE (pumpUntil ([&] { return live == 0; }));
    EXPECT_EQ (exits, 1);
}

TEST (OverlayPlacer, ModalContainerTakesClicksAndEscape)
{
    ButtonWindow w;
    auto& window = w.window;
    auto& clicks = w.clicks;
    auto& mouse = w.mouse;

    int live = 0;
    std::vector<std::pair<bool, bool>> asked; // (mouse, key)
    std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
    auto options = optionsAt ({ 50, 50, 100, 100 }, OverlayPlacer::Modality::modal);
    // Called with a mouse event or a key press, the other pointer being null. Here just the q key
    // permits dismissal, so a click beside the overlay is asked about and turned down.
    options.shouldDismiss = [&] (const juce::MouseEvent* e, const juce::KeyPress* k) {
        asked.emplace_back (e != nullptr, k != nullptr);
        return k != nullptr && k->getKeyCode() == 'q';
    };
    options.paint = [] (juce::Component&, juce::Graphics& g) { g.fillAll (juce::Colour (0x80000000)); };
    // Rendered before the overlay is placed, as the reference for the darkening check.
    const auto before = pixelAt (render (window), { 10, 10 });
    auto container = OverlayPlacer::place (overlay, window, options);

    mouse.click ({ 10, 10 }); // beside the overlay
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (asked, (std::vector<std::pair<bool, bool>> { { true, false } }));
    EXPECT_EQ (live, 1);
    // Black at alpha 0x80 leaves 1 - 128 / 255, about 0.5, of the brightness, which is below the
    // limit of 0.6.
    EXPECT_LT (pixelAt (render (window), { 10, 10 }).getBrightness(), before.getBrightness() * 0.6f); // the backdrop

    // keyPressed returns whether the key led to a dismissal: escape is turned down by the callback
    // above, q is accepted.
    EXPECT_FALSE (container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (container->keyPressed (juce::KeyPress ('q')));
    EXPECT_TRUE (pumpUntil ([&] { return live == 0; }));
    // With the container gone, the same point reaches the button again.
    mouse.click ({ 10, 10 });
    EXPECT_EQ (clicks, 1);
}

TEST (OverlayPlacer, NonModalContainerLetsClicksThroughAndKeysPass)
{
    ButtonWindow w;
    auto& window = w.window;
    auto& clicks = w.clicks;
    auto& mouse = w.mouse;

    int live = 0;
    std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
    auto container = OverlayPlacer::place (overlay, window, optionsAt ({ 50, 50, 100, 100 }, OverlayPlacer::Modality::nonModal));
    // Beside the overlay, which starts at (50, 50). The container spans the window but must not
    // catch the click, so the button beneath counts it.
    mouse.click ({ 10, 10 });
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (live, 1);
    container->exit (false);
}

TEST (OverlayPlacer, DeletedTargetTakesItsOverlayAlong)
{
    // Both counters sit outside the target's scope, because the deletion may come after the
    // target's end and the exit callback writes to them too.
    int live = 0, exits = 0;
    {
        juce::Component target;
        target.setSize (100, 100);
        std::unique_ptr<juce::Component> overlay = std::make_unique<Counted> (live);
        auto options = optionsAt ({ 0, 0, 10, 10 }, OverlayPlacer::Modality::modal);
        options.onExit = [&] { ++exits; };
        OverlayPlacer::place (overlay, target, options);
    }
    EXPECT_TRUE (pumpUntil ([&] { return live == 0; }));
    EXPECT_EQ (exits, 1);
}

TEST (ComponentFollowingShadowFrame, ShadowsBothSidesFollowsAndGoesWithItsComponent)
{
    juce::Component parent;
    parent.setSize (400, 200);
    auto followed = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*followed);
    followed->setBounds (100, 20, 200, 100);

    auto* frame = ComponentFollowingShadowFrame::attachTo (*followed);
    EXPECT_EQ (frame->getParentComponent(), &parent);
    // The frame adds 50 px on either side and keeps the height: x = 100 - 50 = 50, width = 200 + 2
    // * 50 = 300.
    EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (50, 20, 300, 100));
    // A lower child index is painted earlier, so the shadow lies behind its component.
    EXPECT_LT (parent.getIndexOfChildComponent (frame), parent.getIndexOfChildComponent (followed.get()));

    const auto image = renderToPng (parent);
    // The component spans x = 100 to 299, so 99 and 300 are the pixels next to its edges, where
    // the black has alpha 0xcc. At x = 51, close to the frame's outer edge, it has almost
    // vanished.
    EXPECT_TRUE (pixelIs (image, { 99, 60 }, juce::Colour (0xcc000000), 12));  // full at the edge
    EXPECT_TRUE (pixelIs (image, { 51, 60 }, juce::Colour (0x00000000), 12));  // fading out
    EXPECT_TRUE (pixelIs (image, { 300, 60 }, juce::Colour (0xcc000000), 12));
    EXPECT_TRUE (pixelIs (image, { 200, 10 }, juce::Colour (0x00000000), 0));   // nothing above

    followed->setBounds (0, 0, 100, 50);
    EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (-50, 0, 200, 50));

    // Needed because the frame deletes itself later. It is detached as soon as its component goes,
    // but still exists until the loop runs, so the parent check comes before the pumping.
    const juce::Component::SafePointer<juce::Component> weakFrame (frame);
    followed.reset();
    EXPECT_EQ (weakFrame->getParentComponent(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return weakFrame == nullptr; }));
}
