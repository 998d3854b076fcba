/*
 * Keeps a layout component the size of its host, so the section tree works in the host's local
 * coordinates. The constructor adds that component and starts listening; `detach` undoes both on
 * destruction, unless the host has already gone and its weak reference reads null.
 */
#include "ui/toolkit/LayoutRoot.h"

namespace tulmar::Layout
{

LayoutRoot::LayoutRoot (juce::Component* hostComponent)
    : host (hostComponent)
{
    // The carrier covers the whole host, so clicks must pass through it, while its children still
    // receive theirs.
    layoutComponent.setInterceptsMouseClicks (false, true);
    root.setComponent (&layoutComponent, false);
    root.addSection ("contentRoot");

    if (auto* h = host.get())
    {
        layoutComponent.setVisible (true);
        h->addChildComponent (layoutComponent);
        h->addComponentListener (this);
        layoutComponent.setName (h->getName() + layoutComponentSuffix);
        layoutComponent.setBounds (h->getLocalBounds());
    }
}

LayoutRoot::~LayoutRoot()
{
    detach();
}

void LayoutRoot::detach()
{
    if (auto* h = host.get())
    {
        h->removeComponentListener (this);
        h->removeChildComponent (&layoutComponent);
    }
    host = nullptr;
}

Section* LayoutRoot::getContentRoot()
{
    return root.findSection ("contentRoot", true);
}

const Section* LayoutRoot::getContentRoot() const
{
    return const_cast<LayoutRoot*> (this)->getContentRoot();
}

void LayoutRoot::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // The carrier's bounds are relative to the host, so a move alone changes nothing.
    if (&c == host.get() && wasResized)
        layoutComponent.setBounds (c.getLocalBounds());
}

} // namespace tulmar::Layout
