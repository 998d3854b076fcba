#pragma once

#include "ui/toolkit/Constraints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulmar::Layout
{

class Section;

/** Places the child sections of one section inside its child area. A section owns one arranger
    and hands it a copy of its list of children for each of the three operations. Message thread. */
class ArrangerBase
{
public:
    virtual ~ArrangerBase() = default;

    /** The limits of the children taken together (declared fields 0, fractions unset). */
    virtual Constraints getConstraints (juce::Array<Section*> children) = 0;

    /** Lays every child out inside `area` (through the child's own setBounds). */
    virtual void arrange (juce::Array<Section*> children, juce::Rectangle<int> area) = 0;

    /** The rectangle at (0, 0) that the children's content takes, one after another. */
    virtual juce::Rectangle<int> getSizeLimits (juce::Array<Section*> children) = 0;
};

} // namespace tulmar::Layout
