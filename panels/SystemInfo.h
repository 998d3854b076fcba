#pragma once

#include <juce_core/juce_core.h>

/** What the about box says about the machine it runs on and the libraries it was built with
    (the product's own version is `ProductInfo`'s). Any thread. */
namespace SystemInfo
{
/** The operating system's name as JUCE reports it, e.g. "Linux". */
juce::String getSystemName();
/** The processor architecture the program was built for, e.g. "x86_64" or "arm64". */
juce::String getArchitecture();
/** JUCE's version from its own macros, e.g. "7.0.5". */
juce::String getJuceVersion();
} // namespace SystemInfo
