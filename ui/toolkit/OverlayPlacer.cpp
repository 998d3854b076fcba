/*
 * Wraps an overlay in a container that becomes an always-on-top child of the target and deletes
 * itself when it exits. place() builds it and sets the first bounds; moves and resizes of the
 * target then repeat updatePlacement(). Clicks, keys and callers go through dismiss(), which
 * either calls exit() directly or animates first and reaches exit() through the animator's change
 * message. The flags exitNotified and exited keep onExit and the exit itself from running twice.
 */
#include "ui/toolkit/OverlayPlacer.h"

#include "engine/base/FailureReport.h"

namespace tulmar
{

OverlayPlacer::Container::Container (std::unique_ptr<juce::Component> overlayToShow, juce::Component& targetComponent,
                                     const Options& o)
    : overlay (std::move (overlayToShow)), options (o), target (&targetComponent)
{
    if (options.modality == Modality::nonModal)
        setInterceptsMouseClicks (false, true);

    setVisible (true);
    targetComponent.addChildComponent (this);
    targetComponent.addComponentListener (this);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (*overlay);
    if (auto* mixIn = dynamic_cast<Overlay*> (overlay.get()))
        mixIn->container = this;
}

OverlayPlacer::Container::~Container()
{
    if (auto* t = target.getComponent())
        t->removeComponentListener (this);
    // Weak references turn null before the overlay is destroyed, so code run by its destructor
    // cannot reach the half-destroyed container through them.
    masterReference.clear();
    animator.removeChangeListener (this);
    overlay.reset();
}

juce::WeakReference<OverlayPlacer::Container> OverlayPlacer::place (std::unique_ptr<juce::Component>& overlay,
                                                                    juce::Component& target, const Options& options)
{
    if (overlay == nullptr)
        return {};

    auto* host = &target;
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (&target))
        host = window->getContentComponent();
    if (host == nullptr)
        return {};

    auto* container = new Container (std::move (overlay), *host, options);
    juce::WeakReference<Container> weak (container);
    // Taking the focus can run callbacks that close the overlay, hence the weak check before the
    // container is touched again.
    container->grabKeyboardFocus();
    if (weak != nullptr && container->getParentComponent() != nullptr)
        container->updatePlacement();
    return weak;
}

void OverlayPlacer::Container::updatePlacement()
{
    auto* parent = getParentComponent();
    if (! options.getCoordinates || parent == nullptr)
    {
        dismiss (true);
        return;
    }

    Coordinates coordinates;
    if (! Audio::guarded ("placing an overlay", [&] { coordinates = options.getCoordinates (*parent); }))
        return;
    // The container starts at the parent's origin, so target coordinates serve the overlay
    // unchanged: bounds of 40, 40, 720, 520 in an 800 by 600 target leave 40 pixels on each side.
    setBounds (parent->getLocalBounds());

    auto bounds = coordinates.bounds;
    if (coordinates.space == Coordinates::Space::screen)
    {
        auto* top = parent->getTopLevelComponent();
        bounds = top->getLocalArea (nullptr, bounds);
        if (top != parent)
            bounds = parent->getLocalArea (top, bounds);
    }
    if (overlay != nullptr)
        overlay->setBounds (bounds);
}

void OverlayPlacer::Container::notifyExit()
{
    if (exitNotified)
        return;
    // Set before the call, so that an onExit which dismisses the overlay again is not run a second
    // time.
    exitNotified = true;
    if (options.onExit)
        Audio::guarded ("an overlay's exit", options.onExit);
}

void OverlayPlacer::Container::dismiss (bool async)
{
    if (exited)
        return;

    // The default animation, with no offset, alpha 1 and size 0 by 0, leaves nothing to animate
    // and goes straight to exit(). An alpha of 0 takes the animated path, where `async` plays no
    // part.
    const auto& a = exitAnimation;
    const bool keepsSize = (a.width == 0 && a.height == 0)
                        || (overlay != nullptr && a.width == overlay->getWidth() && a.height == overlay->getHeight());
    if (overlay == nullptr || (a.alpha == 1.0f && a.offset.isOrigin() && keepsSize))
    {
        exit (async);
        return;
    }

    notifyExit();
    if (! listensToAnimator)
    {
        animator.addChangeListener (this);
        listensToAnimator = true;
    }
    const juce::Rectangle<int> finalBounds (overlay->getX() + a.offset.x, overlay->getY() + a.offset.y,
                                            std::max (0, a.width), std::max (0, a.height));
    animator.animateComponent (overlay.get(), finalBounds, a.alpha, a.durationMs, a.useProxy, a.startSpeed, a.endSpeed);
}

void OverlayPlacer::Container::exit (bool async)
{
    if (exited)
        return;
    exited = true;
    notifyExit();

    // If the container has been deleted by the time the posted call runs, the reference is null
    // and the delete does nothing.
    const juce::WeakReference<Container> weak (this);
    if (async)
    {
        // When the loop no longer runs, DeletedAtShutdown deletes the container.
        juce::MessageManager::callAsync ([weak] { delete weak.get(); });
        return;
    }

    // Deleting a component needs the message thread or its lock; without it the deletion is posted
    // instead. After `delete this`, neither this method nor its callers may touch a member.
    const juce::MessageManagerLock lock;
    if (lock.lockWasGained())
        delete this;
    else
        juce::MessageManager::callAsync ([weak] { delete weak.get(); });
}

void OverlayPlacer::Container::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also reports the start of an animation, so the overlay ends only when nothing
    // is moving any more. Deletion is deferred because the animator sending this message is a
    // member of the container.
    if (! animator.isAnimating())
        exit (true);
}

//==============================================================================
void OverlayPlacer::Container::mouseUp (const juce::MouseEvent& e)
{
    bool dismissNow = true;
    if (options.modality == Modality::modal && options.shouldDismiss)
        Audio::guarded ("an overlay's click", [&] { dismissNow = options.shouldDismiss (&e, nullptr); });
    if (dismissNow)
        dismiss (true);
}

bool OverlayPlacer::Container::keyPressed (const juce::KeyPress& key)
{
    if (options.modality != Modality::modal)
        return false;

    bool dismissNow = false;
    if (options.shouldDismiss)
        Audio::guarded ("an overlay's key", [&] { dismissNow = options.shouldDismiss (nullptr, &key); });
    else
        dismissNow = key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown();
    if (dismissNow)
        dismiss (true);
    return dismissNow;
}

void OverlayPlacer::Container::paint (juce::Graphics& g)
{
    if (options.paint)
        Audio::guarded ("painting an overlay", [&] { options.paint (*this, g); });
}

void OverlayPlacer::Container::componentMovedOrResized (juce::Component&, bool, bool)
{
    updatePlacement();
}

void OverlayPlacer::Container::componentBeingDeleted (juce::Component& c)
{
    // The target goes: the overlay leaves with it instead of waiting for JUCE's shutdown.
    c.removeComponentListener (this);
    // Deferred because this runs inside the target's destructor, while it is still calling its
    // listeners.
    exit (true);
}

} // namespace tulmar
