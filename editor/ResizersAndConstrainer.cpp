/*
 * Keeps an editor's resize handles and size limits in step with its layout and its place on
 * screen. The work hangs on two callbacks from the editor: a hierarchy change discards the handles
 * and, if the editor is showing, builds new ones, enforces the minimum size and refreshes the
 * limits; a resize moves the handles back to the edges. The handles and the editor's own desktop
 * window share one constrainer, so dragging either obeys the same limits.
 */
#include "editor/ResizersAndConstrainer.h"

namespace UI
{

ResizersAndConstrainer::ResizersAndConstrainer (juce::Component& e, tulmar::Layout::Section& root)
    : editor (e), contentRoot (root)
{
    constrainer.setSizeLimits (0, 0, 0x3fffffff, 0x3fffffff);
    editor.addComponentListener (this);
}

ResizersAndConstrainer::~ResizersAndConstrainer()
{
    editor.removeComponentListener (this);
    // Inside a host, getPeer() would return the window around the editor, hence the isOnDesktop()
    // test. The comparison spares a constrainer that someone else has installed since.
    if (auto* peer = editor.isOnDesktop() ? editor.getPeer() : nullptr)
        if (peer->getConstrainer() == &constrainer)
            peer->setConstrainer (nullptr);
}

juce::Point<int> ResizersAndConstrainer::getMinimumSize()
{
    const auto c = contentRoot.getConstraints();
    return { c.minWidth, c.minHeight };
}

void ResizersAndConstrainer::updateLimits()
{
    const auto minimum = getMinimumSize();
    if (minimum.x <= 0 || minimum.y <= 0)
        return;
    // A maximum below the new minimum is raised to it: minimum 300 with maximum 250 gives 300 to
    // 300.
    constrainer.setSizeLimits (minimum.x, minimum.y, std::max (constrainer.getMaximumWidth(), minimum.x),
                               std::max (constrainer.getMaximumHeight(), minimum.y));
}

void ResizersAndConstrainer::setWidthResizable (bool widthResizable)
{
    // The three handles are created and reset together, so testing the corner covers all. The
    // choice isn't stored: handles built by a later hierarchy change all start visible.
    if (! hasHandles())
        return;
    bottom->setVisible (true);
    right->setVisible (widthResizable);
    corner->setVisible (widthResizable);
}

void ResizersAndConstrainer::layoutResizers()
{
    if (right == nullptr || bottom == nullptr || corner == nullptr)
        return;
    const int width = editor.getWidth(), height = editor.getHeight();
    // An editor narrower than a handle gets a narrower handle: width 10 gives w = 10 at x = 0,
    // width 500 gives w = 14 at x = 486.
    const int w = std::min (width, handleSize), h = std::min (height, handleSize);
    right->setBounds (width - w, 0, w, height);
    bottom->setBounds (0, height - h, width, h);
    corner->setBounds (width - w, height - h, w, h);
}

void ResizersAndConstrainer::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        layoutResizers();
}

void ResizersAndConstrainer::componentParentHierarchyChanged (juce::Component&)
{
    right.reset();
    bottom.reset();
    corner.reset();
    if (! editor.isShowing())
        return;

    right = std::make_unique<juce::ResizableEdgeComponent> (&editor, &constrainer, juce::ResizableEdgeComponent::rightEdge);
    bottom = std::make_unique<juce::ResizableEdgeComponent> (&editor, &constrainer, juce::ResizableEdgeComponent::bottomEdge);
    corner = std::make_unique<juce::ResizableCornerComponent> (&editor, &constrainer);
    // The corner comes last, so it ends up in front of the two edges where they overlap.
    for (juce::Component* handle : { (juce::Component*) right.get(), (juce::Component*) bottom.get(), (juce::Component*) corner.get() })
    {
        editor.addAndMakeVisible (handle);
        handle->setAlwaysOnTop (true);
    }

    const auto minimum = getMinimumSize();
    const bool limited = minimum.x > 0 && minimum.y > 0;
    if (editor.getWidth() > 0 && editor.getHeight() > 0)
    {
        if (limited)
            editor.setSize (std::max (editor.getWidth(), minimum.x), std::max (editor.getHeight(), minimum.y));
    }
    else
    {
        editor.setSize (minimum.x, minimum.y);
    }

    // setSize() calls back only when the size changes, so new handles in an editor of unchanged
    // size need this call.
    layoutResizers();
    // Only a window of the editor's own gets the constrainer: a host's window must never keep a
    // pointer to it after the editor is gone.
    if (auto* peer = editor.isOnDesktop() ? editor.getPeer() : nullptr)
        peer->setConstrainer (&constrainer);
    updateLimits();
}

} // namespace UI
