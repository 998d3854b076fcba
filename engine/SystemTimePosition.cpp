/*
 * Gives the time of day as a sample position: an offset from local midnight, read from the clock
 * once, plus the samples counted since. The first `update` after construction or `reset` fixes
 * both parts; until then there is no position, and `advance` and `rewind` do nothing. Later
 * updates do not read the clock again, so the time moves only by the samples passed to `advance`
 * and `rewind`.
 */
#include "engine/SystemTimePosition.h"

#include "engine/base/TimeLineKeys.h"

#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace Audio
{

SystemTimePosition::Clock SystemTimePosition::Clock::system()
{
    Clock c;

    c.currentTimeInMs = []
    {
        timeval now {};
        gettimeofday (&now, nullptr);
        return static_cast<std::int64_t> (now.tv_sec) * 1000 + static_cast<std::int64_t> (now.tv_usec) / 1000;
    };

    c.localMidnightInSeconds = [] (std::int64_t secondsSinceEpoch)
    {
        const auto seconds = static_cast<std::time_t> (secondsSinceEpoch);
        std::tm local {};

        if (localtime_r (&seconds, &local) == nullptr)
            local = std::tm {}; // the date fields count as 0

        std::tm midnight {};
        midnight.tm_year = local.tm_year;
        midnight.tm_mon = local.tm_mon;
        midnight.tm_mday = local.tm_mday;
        // Lets `mktime` work out whether daylight saving holds at midnight, which can differ from
        // now on a day the clocks change.
        midnight.tm_isdst = -1;
        return static_cast<std::int64_t> (std::mktime (&midnight));
    };

    return c;
}

SystemTimePosition::SystemTimePosition() : SystemTimePosition (Clock::system()) {}

SystemTimePosition::SystemTimePosition (Clock clockToUse) : clock (std::move (clockToUse)) {}

int SystemTimePosition::save (juce::ValueTree tree)
{
    if (position.has_value())
        tree.setProperty (TimeLineKeys::position, juce::VariantConverter<Time>::toVar (*position), nullptr);

    if (startOffset.has_value())
        tree.setProperty (TimeLineKeys::startOffset, juce::VariantConverter<Time>::toVar (*startOffset), nullptr);

    return saved;
}

int SystemTimePosition::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    // Both parts are cleared first, so one that the tree lacks stays empty until the next `update`
    // sets it, instead of keeping the old session's value.
    position.reset();
    startOffset.reset();

    if (tree.hasProperty (TimeLineKeys::position))
        position = juce::VariantConverter<Time>::fromVar (tree.getProperty (TimeLineKeys::position));

    if (tree.hasProperty (TimeLineKeys::startOffset))
        startOffset = juce::VariantConverter<Time>::fromVar (tree.getProperty (TimeLineKeys::startOffset));

    return restored;
}

std::optional<Time> SystemTimePosition::getPosition() const
{
    if (! position.has_value() || ! startOffset.has_value())
        return std::nullopt;

    return Time { startOffset->samples + position->samples, position->sampleRate };
}

void SystemTimePosition::advance (std::int64_t numSamples)
{
    if (position.has_value())
        position->samples += numSamples;
}

void SystemTimePosition::rewind (std::int64_t numSamples)
{
    if (position.has_value())
        position->samples -= numSamples;
}

void SystemTimePosition::reset()
{
    position.reset();
    startOffset.reset();
}

void SystemTimePosition::update (double sampleRate, const std::optional<juce::AudioPlayHead::PositionInfo>&)
{
    if (! startOffset.has_value())
    {
        const auto now = clock.currentTimeInMs();
        // Whole seconds are enough to find the day; the milliseconds stay in `now`.
        const auto midnight = clock.localMidnightInSeconds (now / 1000);
        const auto millisecondsSinceMidnight = static_cast<double> (now - midnight * 1000);
        // For example, 3600500 ms after midnight at 48000 Hz give an offset of 172824000 samples.
        startOffset = Time { std::llround (millisecondsSinceMidnight * 0.001 * sampleRate), sampleRate };
    }

    if (! position.has_value())
        position = Time { 0, sampleRate };

    // Both parts change rate together, because `getPosition` adds their sample counts directly and
    // gives the sum the rate of `position`.
    if (startOffset->sampleRate != sampleRate)
    {
        startOffset = startOffset->convertedTo (sampleRate);
        position = position->convertedTo (sampleRate);
    }
}

} // namespace Audio
