#pragma once

#include "ui/toolkit/FloatingMenuBar.h"

/** Marks the menu-bar items of the pages that are in a viewport's view: whenever the viewport or
    its viewed component moves or resizes, each page whose area meets the visible rectangle (more
    than its edge) is highlighted in the model, and the model fires `itemStatesChanged` once per
    changed page. Owns itself and deletes itself, later, when the viewport or the viewed component
    is deleted, whichever goes first. Message thread. */
class MenuBarItemsHighlightingUpdater : private juce::ComponentListener
{
public:
    /** `pages` holds the pages (sections of type OnePageSectionComponent::Page) in the viewport's
        viewed component. */
    static void attachTo (FloatingMenuBar::MenuBarModel& model, tulmar::Layout::Section& pages, juce::Viewport& viewport);

    ~MenuBarItemsHighlightingUpdater() override;

    /** Brings the model's highlights in line with the current view. */
    void update();

private:
    MenuBarItemsHighlightingUpdater (FloatingMenuBar::MenuBarModel&, tulmar::Layout::Section&, juce::Viewport&);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    FloatingMenuBar::MenuBarModel& model;
    tulmar::Layout::Section& pageContentRoot;
    juce::Component::SafePointer<juce::Viewport> viewport;
    juce::Component::SafePointer<juce::Component> viewed;
    bool leaving = false;
};
