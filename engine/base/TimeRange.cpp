/*
 * Builds ranges around a centre or across a list, and stores a range as two nested time arrays.
 * Positions are ordered by samples alone, without converting between rates.
 */
#include "engine/base/TimeRange.h"

#include <cmath>
#include <utility>

namespace Audio
{

TimeRange TimeRange::centredOn (const TimeRange& range, std::int64_t centreInSamples, double rate)
{
    // The rounded half is laid on both sides, so at an unchanged rate an odd length grows by one:
    // 5 gives a half of 3 and a range of 6.
    const auto half = std::llround (static_cast<double> (range.end.samples - range.start.samples) * 0.5);
    const auto halfAtRate = std::llround (static_cast<double> (half) / range.end.sampleRate * rate);
    return { { centreInSamples - halfAtRate, rate }, { centreInSamples + halfAtRate, rate } };
}

std::optional<TimeRange> TimeRange::getEnclosingRange (const std::vector<TimeRange>& ranges)
{
    if (ranges.empty())
        return std::nullopt;

    // Ranges in between are not looked at, so the list needs to be in time order for the result to
    // enclose them.
    TimeRange result { ranges.front().start, ranges.back().end };

    if (result.end.samples < result.start.samples)
        std::swap (result.start, result.end);

    return result;
}

} // namespace Audio

juce::var juce::VariantConverter<Audio::TimeRange>::toVar (const Audio::TimeRange& range)
{
    juce::Array<juce::var> elements;
    elements.add (juce::VariantConverter<Audio::Time>::toVar (range.start));
    elements.add (juce::VariantConverter<Audio::Time>::toVar (range.end));
    return juce::var (elements);
}

Audio::TimeRange juce::VariantConverter<Audio::TimeRange>::fromVar (const juce::var& v)
{
    const auto* elements = v.getArray();

    if (elements == nullptr || elements->size() != 2)
        return {};

    auto start = juce::VariantConverter<Audio::Time>::fromVar (elements->getFirst());
    auto end = juce::VariantConverter<Audio::Time>::fromVar (elements->getLast());

    // An element that is not a two-element array reads as a time at rate 0, so this check rejects
    // it too.
    if (! start.isValid() || ! end.isValid())
        return {};

    if (end.samples < start.samples)
        std::swap (start, end);

    return { start, end };
}
