/*
 * Turns the source's successive positions into a current time and a span from the lowest to the
 * highest sample position seen. Each update reads the source once, then starts, restarts or widens
 * the span. Changing the source or resetting arms a restart, while restoring disarms it so that
 * the saved span goes on growing.
 */
#include "engine/TimeLine.h"

#include "engine/base/TimeLineKeys.h"

namespace Audio
{

void TimeLine::update()
{
    if (source == nullptr)
        return;

    const auto t = source->getPosition();

    // Without a position the bounds and a pending restart survive, so the range begins or
    // continues at the next known time.
    if (! t.has_value())
    {
        currentTime.reset();
        rangeValid = false;
        return;
    }

    currentTime = t;

    if (rangeRestart)
    {
        rangeRestart = false;
        range = { *t, *t };
        rangeValid = true;
        return;
    }

    // Sample counts at different rates can't be compared: a span of 0 to 48000 at 48 kHz collapses
    // to the new time when a 44.1 kHz position arrives.
    if (rangeValid
        && (range.start.sampleRate < 1.0 || range.end.sampleRate < 1.0 || t->sampleRate < 1.0
            || t->sampleRate != range.start.sampleRate))
    {
        range = { *t, *t };
        return;
    }

    // A valid range with matching rates, or an invalid one whose stored bounds continue (a
    // restored range whose first blocks came without a position).
    if (t->samples < range.start.samples)
        range.start = *t;

    if (t->samples > range.end.samples)
        range.end = *t;

    rangeValid = true;
}

std::optional<TimeRange> TimeLine::getRange() const
{
    if (! rangeValid)
        return std::nullopt;

    return range;
}

void TimeLine::setSource (AbstractTimeLinePosition* newSource)
{
    source = newSource;
    clear();
}

void TimeLine::reset()
{
    if (source != nullptr)
        source->reset();

    clear();
}

void TimeLine::clear()
{
    currentTime.reset();
    rangeValid = false;
    rangeRestart = true;
}

int TimeLine::save (juce::ValueTree tree)
{
    // A missing time alone doesn't prevent saving; it is written as an empty value beside the
    // range.
    if (! currentTime.has_value() && ! rangeValid)
        return nothingToSave;

    tree.setProperty (TimeLineKeys::position,
                      currentTime.has_value() ? juce::VariantConverter<Time>::toVar (*currentTime) : juce::var(),
                      nullptr);
    tree.setProperty (TimeLineKeys::range, juce::VariantConverter<TimeRange>::toVar (range), nullptr);
    return saved;
}

int TimeLine::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    if (! tree.hasProperty (TimeLineKeys::position) || ! tree.hasProperty (TimeLineKeys::range))
        return nothingFound;

    currentTime = juce::VariantConverter<Time>::fromVar (tree.getProperty (TimeLineKeys::position));
    range = juce::VariantConverter<TimeRange>::fromVar (tree.getProperty (TimeLineKeys::range));
    rangeValid = true;
    rangeRestart = false;
    return restored;
}

} // namespace Audio
