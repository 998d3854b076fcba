#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace Processing
{

/** The description record a built-in profile is made from (`Profile::fromDescription`).
    Loudness figures in LUFS/LKFS, true peak in dBTP, the speech ratio in percent. */
struct ProfileDescription
{
    std::string name;                        ///< becomes the profile identifier
    float integratedTarget = 0.0f;
    float integratedTolerance = 0.0f;        ///< t: the value's tolerance becomes -|t| to +|t|
    float dialogTarget = 0.0f;
    float dialogTolerance = 0.0f;
    float speechRatioThresholdInPercent = 0.0f; ///< from this speech share on, dialogue-gated loudness is judged
    float maxTruePeak = 0.0f;
    bool isTruePeakMandatory = true;
    std::optional<float> maxShortTerm;       ///< absent: integrated target + 5
    bool isMaxShortTermMandatory = false;
    std::string unit;                        ///< "LUFS" or "LKFS"
    std::string relativeUnit;                ///< "LU"
    juce::NamedValueSet integratedMomentaryProperties;
    juce::NamedValueSet rangeShortTermProperties;
    juce::NamedValueSet dialogProperties;
};

} // namespace Processing
