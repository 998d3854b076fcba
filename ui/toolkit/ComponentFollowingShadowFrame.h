#pragma once

#include "ui/toolkit/DropShadowEdgeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A soft shadow 50 px wide to the left and right of a component (a dialog panel), placed behind
    it in its parent and following it while it moves or resizes. The frame owns itself and
    deletes itself, later on the message thread, when the followed component is deleted; it takes
    no clicks. Message thread.

    @code
        ComponentFollowingShadowFrame::attachTo (*panel);
    @endcode */
class ComponentFollowingShadowFrame : public juce::Component, private juce::ComponentListener
{
public:
    /** Builds a frame for `followed` (nothing when it is already gone) and returns it, owned by
        itself. */
    static ComponentFollowingShadowFrame* attachTo (juce::Component& followed);

    ~ComponentFollowingShadowFrame() override;

    void resized() override;

    /** Width of the shadow on each side. */
    static constexpr int shadowWidth = 50;

private:
    explicit ComponentFollowingShadowFrame (juce::Component& followed);

    void followPlacement();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> followed;
    const juce::BorderSize<int> shadowWidths { 0, shadowWidth, 0, shadowWidth };
    DropShadowEdgeComponent leftEdge { DropShadowEdgeComponent::Side::left };
    DropShadowEdgeComponent rightEdge { DropShadowEdgeComponent::Side::right };
};
