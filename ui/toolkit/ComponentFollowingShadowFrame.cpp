/*
 * Keeps a shadow frame behind another component by listening to it. Moves and resizes update the
 * bounds, a change of parent moves the frame into the new parent, and deletion of the followed
 * component detaches the frame and ends its life.
 */
#include "ui/toolkit/ComponentFollowingShadowFrame.h"

#include "ui/toolkit/AsyncDeleter.h"

ComponentFollowingShadowFrame* ComponentFollowingShadowFrame::attachTo (juce::Component& followed)
{
    return new ComponentFollowingShadowFrame (followed);
}

ComponentFollowingShadowFrame::ComponentFollowingShadowFrame (juce::Component& followedComponent)
    : followed (&followedComponent)
{
    setInterceptsMouseClicks (false, false);
    followedComponent.addComponentListener (this);
    followPlacement();

    for (auto* edge : { &leftEdge, &rightEdge })
    {
        edge->setColour (DropShadowEdgeComponent::shadowColourId, juce::Colour (0xcc000000));
        addAndMakeVisible (*edge);
    }
}

ComponentFollowingShadowFrame::~ComponentFollowingShadowFrame()
{
    if (auto* f = followed.getComponent())
        f->removeComponentListener (this);
}

void ComponentFollowingShadowFrame::followPlacement()
{
    auto* f = followed.getComponent();
    if (f == nullptr)
        return;
    if (auto* parent = f->getParentComponent())
    {
        if (getParentComponent() != parent)
        {
            setVisible (true);
            parent->addChildComponent (this);
        }
        // Repeated even when the parent is unchanged, to keep the frame directly behind the
        // component.
        toBehind (f);
    }
    // A component at x 100 and 300 wide gives a frame at x 50, 400 wide, with equal height.
    setBounds (shadowWidths.addedTo (f->getBounds()));
}

void ComponentFollowingShadowFrame::resized()
{
    const auto w = std::min (getWidth(), shadowWidth);
    leftEdge.setBounds (0, 0, w, getHeight());
    rightEdge.setBounds (getWidth() - w, 0, w, getHeight());
}

void ComponentFollowingShadowFrame::componentMovedOrResized (juce::Component& f, bool, bool)
{
    setBounds (shadowWidths.addedTo (f.getBounds()));
}

void ComponentFollowingShadowFrame::componentParentHierarchyChanged (juce::Component&)
{
    followPlacement();
}

void ComponentFollowingShadowFrame::componentBeingDeleted (juce::Component& f)
{
    f.removeComponentListener (this);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // This must stay the last statement: without a running message manager the frame is deleted at
    // once, inside this call.
    tulmar::AsyncDeleter<ComponentFollowingShadowFrame>::deleteLater (std::unique_ptr<ComponentFollowingShadowFrame> (this));
}
