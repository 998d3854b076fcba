#pragma once

#include "ui/controllers/ColoredScaleDescription.h"

#include <optional>
#include <vector>

/** Keeps the top boundary of the true-peak colour scale and the profile's maximum true peak
    equal, whichever of the two the user edits: a new limit moves the boundary (to its interpolated
    position on the other points), a moved boundary becomes the new limit. The reference boundary
    is the inner point nearest the top of the scale (the middle one of three points); a scale with
    fewer than three points has none and then never changes the limit.

    A limit below other boundaries takes them down with the top one (the ranges between become
    empty), and a limit beyond the scale puts the top boundary on the scale's nearer end; either
    way the limit stays as it was set, also when the colour-scale editor re-spaces the points.
    A description that arrives with other colours is a re-colouring (a colour theme), not an edit
    of a boundary: the limit stays, and the boundary is put back on it. When it is made, the
    boundary is put on the limit as it stands, since the limit may have changed while nothing
    followed it. Message thread. */
class ColoredScaleDescriptionProfileValueSyncroniser : private juce::Value::Listener
{
public:
    /** `description` refers to the colour scale's settings property, `limit` shares the value source
        of the profile's maximum true peak. */
    ColoredScaleDescriptionProfileValueSyncroniser (const juce::Value& description, const juce::Value& limit);
    ~ColoredScaleDescriptionProfileValueSyncroniser() override;

private:
    void valueChanged (juce::Value& changed) override;
    void placeBoundaryOnLimit();
    float limitNow() const;

    juce::Value description, limit;
    std::vector<juce::Colour> lastColours;
    std::optional<ColoredScaleDescription> written;

    JUCE_DECLARE_NON_COPYABLE (ColoredScaleDescriptionProfileValueSyncroniser)
};
