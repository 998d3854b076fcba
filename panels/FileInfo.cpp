/*
 * Turns the state of a measurement into the text lines of the window, leaving out the length,
 * rate, error and summary while they are not known.
 */
#include "panels/FileInfo.h"

#include <cmath>

juce::String FileInfo::formatDuration (double seconds)
{
    const double a = std::abs (seconds);
    // 9.0e15 seconds are 9.0e18 milliseconds, just under the 64-bit limit of about 9.22e18.
    if (! (a < 9.0e15)) // NaN, infinite, or beyond what 64-bit milliseconds hold
        return "-";

    const auto hours = (juce::int64) (a / 3600.0);
    // Each part is cut down, not rounded: 3723.5 gives 62 % 60 = 2 minutes.
    const auto minutes = (juce::int64) (a / 60.0) % 60;
    const auto wholeSeconds = (juce::int64) a % 60;
    const auto milliseconds = (juce::int64) (a * 1000.0) % 1000;
    const auto padded = [] (juce::int64 value, int digits) { return juce::String (value).paddedLeft ('0', digits); };

    juce::String text (seconds < 0.0 ? "-" : "");
    if (hours != 0)
        text << padded (hours, 2) << ":";
    // Once a larger part is shown, the smaller ones follow even when zero: 3600 gives
    // 01:00:00:000.
    if (hours != 0 || minutes != 0)
        text << padded (minutes, 2) << ":";
    if (hours != 0 || minutes != 0 || wholeSeconds != 0)
        text << padded (wholeSeconds, 2);
    return text << ":" << padded (milliseconds, 3);
}

juce::StringArray FileInfo::describe() const
{
    juce::StringArray lines;
    lines.add ("File: " + file.getFileName());

    if (range.end.sampleRate >= 1.0)
    {
        lines.add ("Length: " + formatDuration ((double) range.getLengthInSamples() / range.end.sampleRate));
        lines.add ("SR: " + juce::String (range.start.sampleRate) + "Hz");
    }

    lines.add ("ChannelLayout: " + layout.getDescription());

    if (error.isNotEmpty())
        lines.add (error);
    for (const auto& note : notes)
        lines.add ("Note: " + note);
    if (summary.isNotEmpty())
        lines.addTokens (summary, "\n", {});

    // Rounding ends the progress line slightly early: 0.996 already counts as 100.
    const auto percent = juce::roundToInt (progress * 100.0f);
    if (percent <= 99 && error.isEmpty())
        lines.add ("Progress: " + juce::String (percent) + "%");
    return lines;
}
