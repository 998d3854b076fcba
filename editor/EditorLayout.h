#pragma once

#include "ui/toolkit/Section.h"

#include <memory>

/** The section tree of the editor's surface: the head bar with the maker's logo and the product
    logo (the drop zone), and the body with the history panel, the main panel and the true-peak
    panel side by side, each divided into the named sections that the view-building code finds
    by path and fills ("LoudnessHistoryView", "LeftPanel", "StatusLights", "VariViews", "Control",
    "TruePeakView" ...). Sizes, spacings and paddings come from the shared layout metrics.
    Message thread. */
namespace EditorLayout
{

/** Builds the whole tree under `contentRoot` (which must be empty) and places the head bar's
    background, the maker's logo, `applicationLogo` in "ApplicationLogo" (owned) and the two
    separator lines of the control column. */
void build (tulmar::Layout::Section& contentRoot, std::unique_ptr<juce::Component> applicationLogo);

/** The product logo (emblem with the word mark on its right) in the logo colour, fitted into its
    bounds: the drop zone's idle look. */
std::unique_ptr<juce::Component> createIdleIcon();

/** A rounded square outline with a plus sign in the logo colour, in a square drawing of 489.8
    units fitted into its bounds: the drop zone's look while a file is dragged over it. */
std::unique_ptr<juce::Component> createDropIcon();

} // namespace EditorLayout
