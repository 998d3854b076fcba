#pragma once

#include "ui/views/ComponentView.h"

#include <vector>

/** Shows numbers relative to a reference and rounded to one decimal: a double v becomes
    roundToInt ((v + reference) x 10) x 0.1 in single precision, halves to even (-23.45 shows
    -23.4, 0.25 shows 0.2). Other kinds of value, and numbers that are not finite or too large to
    round, pass unchanged. Identifiers listed as excluded pass unchanged too.

    The scale controllers own the reference and change it in place, then call the view's
    `valueTransformChanged`. Runs on the thread that applies the view's chain. */
class ApplyReferenceAndRoundTransformation : public ComponentView::ValueTransform
{
public:
    ApplyReferenceAndRoundTransformation (float reference, std::vector<juce::Identifier> excludedIdentifiers);

    bool appliesTo (ViewValueIdentifier id) const override;
    juce::var transform (ViewValueIdentifier id, const juce::var& value) const override;

    float getReference() const noexcept { return reference; }
    void setReference (float newReference) noexcept { reference = newReference; }
    const std::vector<juce::Identifier>& getExcludedIdentifiers() const noexcept { return excluded; }

    /** The first transform of this kind in `view`'s chain, or null (owners look before appending). */
    static ApplyReferenceAndRoundTransformation* findIn (const ComponentView& view);

    /** Gives `view` the reference `newReference`: sets it on the view's first transform of this
        kind (running `valueTransformChanged` when it changed), or appends a new transform with
        `excludedIdentifiers` when the view has none. Message thread. */
    static void applyTo (ComponentView& view, float newReference, std::vector<juce::Identifier> excludedIdentifiers = {});

private:
    float reference;
    std::vector<juce::Identifier> excluded;
};
