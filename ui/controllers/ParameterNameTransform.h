#pragma once

#include "profiles/identifiers/RealtimeParameterIdentifier.h"
#include "ui/views/ComponentView.h"

#include <vector>

/** Produces a read-out's parameter name that fits its width: the name of the first measurement
    (the one of its long and short forms whose width comes closest to the room left), followed
    by " + " and the short name of each further one; or a fixed caption. Applies to
    "parameterName" only. Reads the view's width when it runs; measures with Lato medium 16.
    Message thread (it measures text). */
class ParameterNameTransform : public ComponentView::ValueTransform
{
public:
    /** `view` must outlive the transform (it owns it). An empty `fixedName` names automatically. */
    ParameterNameTransform (const juce::Component& view, std::vector<RealtimeParameterIdentifier> identifiers,
                            juce::String fixedName);

    bool appliesTo (ViewValueIdentifier id) const override;
    juce::var transform (ViewValueIdentifier id, const juce::var& value) const override;

private:
    const juce::Component& view;
    std::vector<RealtimeParameterIdentifier> identifiers;
    juce::String fixedName;
};
