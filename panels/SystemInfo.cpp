/*
 * Answers from JUCE's runtime query and from macros fixed when the program was compiled.
 */
#include "panels/SystemInfo.h"

namespace SystemInfo
{

juce::String getSystemName()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String getArchitecture()
{
#if JUCE_INTEL
    // A 32-bit build reports "x86" even on a 64-bit processor.
    return JUCE_64BIT ? "x86_64" : "x86";
#elif JUCE_ARM
    return JUCE_64BIT ? "arm64" : "arm";
#else
    return JUCE_64BIT ? "64-bit" : "32-bit";
#endif
}

juce::String getJuceVersion()
{
    return juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER);
}

} // namespace SystemInfo
