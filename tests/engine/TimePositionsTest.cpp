#include "engine/HostTimePosition.h"
#include "engine/ProcessedSamplesTimePosition.h"
#include "engine/SystemTimePosition.h"
#include "engine/base/TimeLineKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using Audio::Time;

namespace
{
juce::AudioPlayHead::PositionInfo playHeadAt (std::int64_t samples)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (samples);
    return info;
}

/** A clock standing at a fixed instant in a time zone of fixed offset. */
Audio::SystemTimePosition::Clock fixedClock (std::int64_t nowInMs, std::int64_t zoneOffsetInSeconds)
{
    Audio::SystemTimePosition::Clock clock;
    clock.currentTimeInMs = [nowInMs] { return nowInMs; };
    clock.localMidnightInSeconds = [zoneOffsetInSeconds] (std::int64_t seconds)
    {
        const auto local = seconds + zoneOffsetInSeconds;
        const auto localMidnight = local - ((local % 86400) + 86400) % 86400;
        return localMidnight - zoneOffsetInSeconds;
    };
    return clock;
}

/** 2024-03-05 12:30:00.250 UTC, that is 14:30:00.250 at UTC+2. */
constexpr std::int64_t afternoonInMs = 1709641800250;

/** Sets the process time zone for the life of the object. */
struct ScopedTimeZone
{
    explicit ScopedTimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
            previous = old;
        setenv ("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (previous.has_value())
            setenv ("TZ", previous->c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
    }
    std::optional<std::string> previous;
};
} // namespace

TEST (HostTimePosition, FollowsThePlayHead)
{
    Audio::HostTimePosition position;
    position.update (48000.0, std::nullopt);
    EXPECT_FALSE (position.getPosition().has_value()); // empty until the host gives a time

    position.update (48000.0, playHeadAt (1000));
    EXPECT_EQ (*position.getPosition(), Time (1000, 48000.0));

    // The rate change rescales before the host time is compared.
    position.update (96000.0, std::nullopt);
    EXPECT_EQ (*position.getPosition(), Time (2000, 96000.0));

    position.update (96000.0, playHeadAt (2001)); // within one sample: kept
    EXPECT_EQ (position.getPosition()->samples, 2000);
    position.update (96000.0, playHeadAt (2002)); // more than one sample: taken
    EXPECT_EQ (position.getPosition()->samples, 2002);

    position.advance (512);
    EXPECT_EQ (position.getPosition()->samples, 2514);
    position.rewind (14);
    EXPECT_EQ (position.getPosition()->samples, 2500);

    // A play head without a sample time sets the position to 0.
    position.update (96000.0, juce::AudioPlayHead::PositionInfo());
    EXPECT_EQ (position.getPosition()->samples, 0);

    position.reset();
    EXPECT_FALSE (position.getPosition().has_value());
}

TEST (HostTimePosition, APositionAtRateZeroRescalesToZero)
{
    Audio::HostTimePosition position;
    position.update (0.0, playHeadAt (500)); // before the host prepared the processor
    position.update (48000.0, std::nullopt);
    EXPECT_EQ (*position.getPosition(), Time (0, 48000.0));
}

TEST (HostTimePosition, SaveAndRestore)
{
    Audio::HostTimePosition position;
    juce::ValueTree tree ("hostTime");
    EXPECT_EQ (position.save (tree), 0);
    EXPECT_FALSE (tree.hasProperty (Audio::TimeLineKeys::position));

    position.update (44100.0, playHeadAt (77));
    position.save (tree);

    Audio::HostTimePosition restored;
    restored.restore (tree, juce::dontSendNotification);
    EXPECT_EQ (*restored.getPosition(), Time (77, 44100.0));
}

TEST (ProcessedSamplesTimePosition, CountsMeasuredSamples)
{
    Audio::ProcessedSamplesTimePosition position;
    EXPECT_EQ (*position.getPosition(), Time (0, 0.0));

    position.update (44100.0, playHeadAt (99999)); // the play head is ignored
    for (int i = 0; i < 3; ++i)
        position.advance (512);
    EXPECT_EQ (*position.getPosition(), Time (1536, 44100.0));

    position.update (48000.0, std::nullopt); // the count is not rescaled
    EXPECT_EQ (*position.getPosition(), Time (1536, 48000.0));

    position.reset();
    EXPECT_EQ (*position.getPosition(), Time (0, 48000.0));

    position.advance (10);
    juce::ValueTree tree ("processedSampleCounter");
    position.save (tree);
    Audio::ProcessedSamplesTimePosition restored;
    restored.restore (tree, juce::dontSendNotification);
    EXPECT_EQ (restored.getPosition()->samples, 10);
    restored.restore (juce::ValueTree ("empty"), juce::dontSendNotification);
    EXPECT_EQ (restored.getPosition()->samples, 0);
}

TEST (SystemTimePosition, StartsAtTheLocalTimeOfDay)
{
    // 14:30:00.250 local time at 48000 Hz: llround (52200.25 x 48000) samples since midnight.
    Audio::SystemTimePosition position (fixedClock (afternoonInMs, 2 * 3600));
    EXPECT_FALSE (position.getPosition().has_value());

    position.update (48000.0, std::nullopt);
    EXPECT_EQ (*position.getPosition(), Time (2505612000, 48000.0));

    position.advance (480);
    EXPECT_EQ (*position.getPosition(), Time (2505612480, 48000.0));

    // A rate change doubles both the offset and the counted samples.
    position.update (96000.0, std::nullopt);
    EXPECT_EQ (*position.getPosition(), Time (2 * 2505612480LL, 96000.0));
}

TEST (SystemTimePosition, UsesTheSystemTimeZone)
{
    const ScopedTimeZone zone ("UTC-2"); // POSIX notation for two hours east of Greenwich
    auto clock = Audio::SystemTimePosition::Clock::system();
    clock.currentTimeInMs = [] { return afternoonInMs; };

    Audio::SystemTimePosition position (clock);
    position.update (48000.0, std::nullopt);
    EXPECT_EQ (*position.getPosition(), Time (2505612000, 48000.0));
}

TEST (SystemTimePosition, ResetTakesANewStartAndRestoreWithoutOffsetToo)
{
    std::int64_t now = afternoonInMs;
    auto clock = fixedClock (0, 0);
    clock.currentTimeInMs = [&now] { return now; };
    Audio::SystemTimePosition position (clock);

    position.update (1000.0, std::nullopt);
    position.advance (5);
    juce::ValueTree onlyPosition ("systemTime");
    onlyPosition.setProperty (Audio::TimeLineKeys::position, juce::VariantConverter<Time>::toVar ({ 5, 1000.0 }), nullptr);

    now += 60000; // one minute later
    position.reset();
    position.update (1000.0, std::nullopt);
    EXPECT_EQ (position.getPosition()->samples, (12 * 3600 + 31 * 60) * 1000 + 250);

    position.restore (onlyPosition, juce::dontSendNotification);
    EXPECT_FALSE (position.getPosition().has_value()); // no start offset
    position.update (1000.0, std::nullopt);
    EXPECT_EQ (position.getPosition()->samples, (12 * 3600 + 31 * 60) * 1000 + 250 + 5);
}
