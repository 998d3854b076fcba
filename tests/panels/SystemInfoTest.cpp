/*
 * Compares the reported JUCE version and system name with JUCE's own values; the architecture only
 * has to be non-empty.
 */
#include "panels/SystemInfo.h"

#include <gtest/gtest.h>

namespace
{

TEST (SystemInfo, DescribesThisBuildAndMachine)
{
    EXPECT_EQ (SystemInfo::getJuceVersion(), juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER));
    EXPECT_EQ (SystemInfo::getSystemName(), juce::SystemStats::getOperatingSystemName());
    EXPECT_FALSE (SystemInfo::getArchitecture().isEmpty());
}

} // namespace
