#pragma once

#include <juce_core/juce_core.h>

/** The product's and its maker's names, as folders, file names, reports and the about box spell
    them, and the one version text of this build that the report, the about box and the setup
    page name. Any thread. */
namespace ProductInfo
{
inline constexpr const char* name = "ORVALA";
inline constexpr const char* maker = "tulmar";

/** The product's version, e.g. "1.0.0+4f2a9c1": the project's version, "+" and the build id. */
juce::String getVersionText();

/** The build id: the source revision the program was built from, or "dev". */
juce::String getBuildId();
} // namespace ProductInfo
