/*
 * Compares two view states field by field and converts them to and from the nested array kept in
 * the property tree. The array carries no field names, so toVar and fromVar must agree on the
 * order of its parts. A change to that order or to the part count also changes how already stored
 * values read.
 */
#include "engine/base/AnimationContextRel.h"

bool AnimationContextRel::operator== (const AnimationContextRel& other) const noexcept
{
    return currentTime == other.currentTime && referenceTime == other.referenceTime
        && contentRange == other.contentRange && scrollRange == other.scrollRange
        && relativeRange.start == other.relativeRange.start && relativeRange.end == other.relativeRange.end;
}

juce::var juce::VariantConverter<AnimationContextRel>::toVar (const AnimationContextRel& value)
{
    juce::Array<juce::var> fractions { value.relativeRange.start, value.relativeRange.end };
    // The two fractions go in as one nested array, so the outer array has five parts, not six;
    // fromVar checks for that count.
    juce::Array<juce::var> parts { juce::VariantConverter<Audio::Time>::toVar (value.currentTime),
                                   juce::VariantConverter<Audio::Time>::toVar (value.referenceTime),
                                   juce::VariantConverter<Audio::TimeRange>::toVar (value.contentRange),
                                   juce::VariantConverter<Audio::TimeRange>::toVar (value.scrollRange),
                                   fractions };
    return parts;
}

AnimationContextRel juce::VariantConverter<AnimationContextRel>::fromVar (const juce::var& v)
{
    const auto* parts = v.getArray();
    if (parts == nullptr || parts->size() != 5)
        return {};

    AnimationContextRel value;
    value.currentTime = juce::VariantConverter<Audio::Time>::fromVar ((*parts)[0]);
    value.referenceTime = juce::VariantConverter<Audio::Time>::fromVar ((*parts)[1]);
    value.contentRange = juce::VariantConverter<Audio::TimeRange>::fromVar ((*parts)[2]);
    value.scrollRange = juce::VariantConverter<Audio::TimeRange>::fromVar ((*parts)[3]);

    // Only the fractions fall back here: with [0.25] as the fifth part, the four parts already
    // read are kept and the relative range becomes empty.
    const auto* fractions = (*parts)[4].getArray();
    if (fractions != nullptr && fractions->size() == 2)
        value.relativeRange = { (double) (*fractions)[0], (double) (*fractions)[1] };
    else
        value.relativeRange = { 0.0, 0.0 };
    return value;
}
