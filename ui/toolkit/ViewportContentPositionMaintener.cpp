/*
 * Restores a viewport's scroll position whenever its content is resized, by listening to both
 * components. Moves of the content update the remembered position, a resize puts it back, and the
 * deletion of either component ends the object's life.
 */
#include "ui/toolkit/ViewportContentPositionMaintener.h"

#include "ui/toolkit/AsyncDeleter.h"

void ViewportContentPositionMaintener::attachTo (juce::Viewport& viewport)
{
    if (auto* viewed = viewport.getViewedComponent())
        new ViewportContentPositionMaintener (viewport, *viewed);
}

ViewportContentPositionMaintener::ViewportContentPositionMaintener (juce::Viewport& v, juce::Component& c)
    : viewport (&v), viewed (&c)
{
    c.addComponentListener (this);
    // The viewport is watched for its deletion only; the move handler ignores it.
    v.addComponentListener (this);
}

ViewportContentPositionMaintener::~ViewportContentPositionMaintener()
{
    if (auto* c = viewed.getComponent())
        c->removeComponentListener (this);
    if (auto* v = viewport.getComponent())
        v->removeComponentListener (this);
}

void ViewportContentPositionMaintener::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    auto* v = viewport.getComponent();
    if (v == nullptr || &c != viewed.getComponent())
        return;
    // This may move the content and so re-enter this method with wasResized false; the position is
    // recorded afterwards, so it is the one actually reached.
    if (wasResized)
        v->setViewPosition (lastViewPosition);
    // From the component itself: the viewport may hear of the move only after this listener.
    lastViewPosition = -c.getPosition();
}

void ViewportContentPositionMaintener::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    if (leaving)
        return;
    // Both components may go before the deferred deletion runs; the flag keeps this object from
    // being handed over twice.
    leaving = true;
    tulmar::AsyncDeleter<ViewportContentPositionMaintener>::deleteLater (std::unique_ptr<ViewportContentPositionMaintener> (this));
}
