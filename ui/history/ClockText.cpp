#include "ui/history/ClockText.h"

#include <cmath>

namespace ClockText
{

juce::String format (double seconds, bool withTenths)
{
    if (! std::isfinite (seconds))
        seconds = 0.0;

    const double a = std::abs (seconds);
    // Beyond about 292 000 years a count of milliseconds no longer fits; no time line gets there.
    const auto whole = (juce::int64) std::min (a, 9.0e15);
    const auto twoDigits = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };

    auto text = (seconds < 0.0 ? juce::String ("-") : juce::String())
              + twoDigits (whole / 3600) + ":" + twoDigits ((whole / 60) % 60) + ":" + twoDigits (whole % 60);

    if (withTenths)
        text << ":" << juce::String ((((juce::int64) std::min (a * 1000.0, 9.0e18)) % 1000) / 100);

    return text;
}
} // namespace ClockText
