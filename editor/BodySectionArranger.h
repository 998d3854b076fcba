#pragma once

#include "ui/toolkit/BasicArranger.h"

namespace UI
{

/** The arranger of the editor's "Body" section, which holds the history, main and true-peak
    panels side by side. It arranges like the toolkit's `BasicArranger`, but a panel that is
    hidden or collapsed (itself or through an ancestor) does not count towards the body's limits,
    so the editor's minimum and maximum size shrink when the user hides a panel. Spacers never
    count. Message thread. */
class BodySectionArranger : public tulmar::Layout::BasicArranger
{
public:
    using BasicArranger::BasicArranger;

    /** The combined limits of the shown children: sizes add up along the arranging direction
        (maximum cut at `Constraints::unbounded`, never below the minimum), the larger one counts
        across it; relative limits unset. */
    tulmar::Layout::Constraints getConstraints (juce::Array<tulmar::Layout::Section*> children) override;
};

} // namespace UI
