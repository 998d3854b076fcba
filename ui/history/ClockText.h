#pragma once

#include <juce_core/juce_core.h>

/** The clock texts of the history view: "-" for a negative time, then hours, minutes and seconds
    of the magnitude as at least two digits each ("01:02:05"; hours are not limited to 24), and
    optionally ":" with the tenths of the whole milliseconds ("01:02:05:5"). The grid labels, the
    inspection cursor and the clock read-out share it. */
namespace ClockText
{

juce::String format (double seconds, bool withTenths);

} // namespace ClockText
