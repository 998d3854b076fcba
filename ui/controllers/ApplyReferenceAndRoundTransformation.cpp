/*
 * Shifts the numbers a view shows by a reference and rounds them to tenths, as one link in the
 * view's chain of value transforms. The reference lives in the link itself, so changing it means
 * finding the link, storing the new value and telling the view. applyTo does all three, and
 * appends a link only when the chain has none.
 */
#include "ui/controllers/ApplyReferenceAndRoundTransformation.h"

#include <algorithm>
#include <cmath>

ApplyReferenceAndRoundTransformation::ApplyReferenceAndRoundTransformation (float r, std::vector<juce::Identifier> e)
    : reference (r), excluded (std::move (e))
{
}

bool ApplyReferenceAndRoundTransformation::appliesTo (ViewValueIdentifier id) const
{
    return std::find (excluded.begin(), excluded.end(), id.getIdentifier()) == excluded.end();
}

juce::var ApplyReferenceAndRoundTransformation::transform (ViewValueIdentifier, const juce::var& value) const
{
    // isDouble is false for a var that holds an int, so whole numbers stored as ints are not
    // shifted either.
    if (! value.isDouble())
        return value;

    const float a = (float) (double) value;
    const float b = a + reference;
    const float c = b * 10.0f;
    // roundToInt has no answer for these; leave them to the view (which shows its placeholder).
    if (! std::isfinite (c) || std::abs (c) > 2.0e9f)
        return value;

    const int k = juce::roundToInt (c);
    // With reference 23, -20.25 becomes 2.75, then 27.5, then 28 (the even neighbour) and is
    // returned as 2.8.
    return (double) ((float) k * 0.1f);
}

ApplyReferenceAndRoundTransformation* ApplyReferenceAndRoundTransformation::findIn (const ComponentView& view)
{
    for (auto* t = view.getValueTransform(); t != nullptr; t = t->getNext())
        if (auto* found = dynamic_cast<ApplyReferenceAndRoundTransformation*> (t))
            return found;
    return nullptr;
}

void ApplyReferenceAndRoundTransformation::applyTo (ComponentView& view, float newReference,
                                                    std::vector<juce::Identifier> excludedIdentifiers)
{
    if (auto* transform = findIn (view))
    {
        if (transform->getReference() != newReference)
        {
            transform->setReference (newReference);
            view.valueTransformChanged();
        }
        // A transform that already exists keeps the exclusions it was made with;
        // excludedIdentifiers is not used on this path.
        return;
    }
    view.addValueTransform (std::make_unique<ApplyReferenceAndRoundTransformation> (newReference, std::move (excludedIdentifiers)));
}
