#include "panels/SystemInfo.h"

#ifndef ORVALA_VERSION_TEXT
 #define ORVALA_VERSION_TEXT "0.0.0"
#endif
#ifndef ORVALA_BUILD_ID
 #define ORVALA_BUILD_ID "dev"
#endif

namespace SystemInfo
{

juce::String getBuildId()
{
    const juce::String id (ORVALA_BUILD_ID);
    return id.isNotEmpty() ? id : juce::String ("dev");
}

juce::String getProductVersion()
{
    return juce::String (ORVALA_VERSION_TEXT) + "+" + getBuildId();
}

juce::String getSystemName()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String getArchitecture()
{
#if JUCE_INTEL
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
