#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The engine's settings tree and its properties, and the engine's error codes. Every key is
    defined once here. */
namespace Audio::EngineKeys
{
/** Type of the processor's settings tree. */
inline const juce::Identifier engine { "Engine" };
/** The editor's settings child of the "Engine" tree. */
inline const juce::Identifier ui { "UI" };

/** bool, default false: the measure switch. */
inline const juce::Identifier shouldMeasure { "shouldMeasure" };
/** bool, default true: the host transport switches "shouldMeasure". */
inline const juce::Identifier syncToHostMode { "syncToHostMode" };
/** float in decibels, default 0. */
inline const juce::Identifier audioInputGainInDB { "audioInputGainInDB" };
/** juce::Identifier: "hostTime", "processedSampleCounter" or "systemTime". */
inline const juce::Identifier timelineGenerationType { "timelineGenerationType" };
/** Any value; every change requests an engine reset. */
inline const juce::Identifier resetAllSignal { "resetAllSignal" };
} // namespace Audio::EngineKeys

/** The codes the engine publishes as "errorId", with their texts. */
namespace Audio::EngineErrors
{
enum Code : std::int32_t
{
    unknown = -1,
    none = 0,
    timeLimitReached = 1,
    restoreFailed = 2,
    /** Published apart from the others (`RealtimeParameters::constantLogErrorId`). */
    constantLogFailed = 3
};

/** The fixed text of a code ("Unkown Error" for any unknown code). */
inline const char* getText (std::int32_t code) noexcept
{
    switch (code)
    {
        case none: return "none";
        case timeLimitReached: return "24h time limit reached";
        case restoreFailed: return "Failed to restore session";
        case constantLogFailed: return "Failed to write constant log";
        default: return "Unkown Error";
    }
}
} // namespace Audio::EngineErrors
