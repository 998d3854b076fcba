#pragma once

#include <juce_core/juce_core.h>

/** What the about box says about the build and the machine it runs on. Any thread. */
namespace SystemInfo
{
/** The product's version, e.g. "1.0.0+4f2a9c1" (the build id appended when there is one). */
juce::String getProductVersion();
/** The build id: the source revision the program was built from, or "dev". */
juce::String getBuildId();
/** The operating system's name as JUCE reports it, e.g. "Linux". */
juce::String getSystemName();
/** The processor architecture the program was built for, e.g. "x86_64" or "arm64". */
juce::String getArchitecture();
/** JUCE's version from its own macros, e.g. "7.0.5". */
juce::String getJuceVersion();
} // namespace SystemInfo
