// Measures an audio file the way the dropped-file window does: a private offline processor
// (`Audio::PluginProcessor(true)`) whose time line counts processed samples, prepared for the
// file's sample rate and channel layout and fed blocks of 2048 samples read from the audio-file
// source by `Audio::FileFeeder` (one thread reads ahead while the processor measures). Prints one
// line of JSON with the results and the speed; what was wrong with the file or the measurement
// goes to standard error as lines beginning "orvala_measure_file: warning: " (and into the JSON's
// "warnings").
//
//   orvala_measure_file FILE [--profile NAME]
//
// Exit codes: 0 measured, 1 the file could not be read or measured, 2 bad arguments or a
// missing or unknown profile.

#include "dsp/metering/MeasurableSamples.h"
#include "engine/base/EngineKeys.h"
#include "engine/files/AudioFileSource.h"
#include "engine/offline/FileFeeder.h"
#include "engine/PluginProcessor.h"
#include "profiles/DialogAwareChecker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

namespace
{
const char* const defaultProfile = "EBU R128 ('20)";

std::string number (std::optional<double> value)
{
    if (! value.has_value() || ! std::isfinite (*value))
        return "null";

    char text[64];
    std::snprintf (text, sizeof (text), "%.4f", *value);
    return text;
}

/** A published loudness, or nothing while it holds its "no value" default (or less). */
std::optional<double> loudness (float value)
{
    return value > -120.0f ? std::optional<double> (value) : std::nullopt;
}

/** A loudness range, or nothing while it is unknown (negative default, or the largest float for
    a range with a missing end). */
std::optional<double> range (float value)
{
    return value >= 0.0f && value < 1.0e30f ? std::optional<double> (value) : std::nullopt;
}

/** A true peak, or nothing below the -100 dBTP floor of the published values. */
std::optional<double> truePeak (float value)
{
    return value > -100.0f ? std::optional<double> (value) : std::nullopt;
}

int fail (int code, const juce::String& message)
{
    std::cerr << "orvala_measure_file: " << message << "\n";
    return code;
}

/** Writes a warning line to standard error and keeps it for the JSON. */
void warn (juce::StringArray& warnings, const juce::String& text)
{
    std::cerr << "orvala_measure_file: warning: " << text << "\n";
    warnings.add (text);
}

int measure (const juce::File& file, const juce::String& profileName)
{
    juce::String error;
    const auto source = Audio::AudioFileSource::open (file, error);

    if (source == nullptr)
        return fail (1, error);

    const auto sampleRate = source->getSampleRate();
    const auto numChannels = source->getNumChannels();
    const auto start = std::chrono::steady_clock::now();

    Audio::PluginProcessor processor (true);
    auto& engine = processor.getEngine();
    const auto& profiles = engine.getProfileManager().getProfiles();

    if (std::none_of (profiles.begin(), profiles.end(), [&] (const auto& p) { return p.identifier.toString() == profileName; }))
        return fail (2, "unknown profile \"" + profileName + "\"");
    engine.getProfileManager().activeProfileId = profileName;

    Audio::FileFeeder feeder (processor, *source);
    if (const auto refused = feeder.prepare(); refused.isNotEmpty())
        return fail (1, file.getFullPathName() + ": " + refused);

    const auto& published = engine.getRealtimeParameters();
    juce::StringArray warnings;
    const bool timeLimitReached = feeder.feed ({}, {}) == Audio::FileFeeder::Outcome::timeLimitReached;

    const auto length = source->getLengthInSamples();
    const auto seconds = (double) length / sampleRate;
    const auto nonFinite = published.nonFiniteSamples.value.load();
    const auto beyondRange = published.samplesBeyondRange.value.load();

    for (const auto& problem : source->getProblems())
        warn (warnings, file.getFullPathName() + ": " + problem);
    if (timeLimitReached)
        warn (warnings, "the measurement stopped at its 24-hour limit; the rest of "
                            + file.getFullPathName() + " was not measured");
    const auto samples = [] (juce::int64 n) { return juce::String (n) + (n == 1 ? " sample was" : " samples were"); };
    if (nonFinite > 0)
        warn (warnings, file.getFullPathName() + ": " + samples (nonFinite) + " not a number or infinite, measured as silence");
    if (beyondRange > 0)
    {
        const auto limit = "+" + juce::String (juce::Decibels::gainToDecibels (tulmar::Metering::MeasurableSamples::maxMagnitude), 0) + " dBFS";
        warn (warnings, file.getFullPathName() + ": " + samples (beyondRange) + " beyond " + limit + ", measured at " + limit);
    }

    const auto& profile = engine.getProfileManager().getActiveProfile();

    // The verdict over what the time line measured, from the constant log's columns. Nothing
    // measured, or nothing to judge, is never compliant.
    bool compliant = false;

    try
    {
        const auto measured = engine.getConstantLogger().getTimeLine().getRange();

        if (measured && measured->end.samples > measured->start.samples && ! profile.values.empty())
        {
            const Compliancy::DialogAwareChecker checker (profile, published.dialogRatio);
            const auto lookup = [&engine, &measured] (const RealtimeParameterIdentifier& id) -> std::optional<double>
            {
                auto* provider = engine.getConstantLogger().findProvider (id);

                if (provider == nullptr || ! provider->hasValue (*measured))
                    return std::nullopt;

                return provider->getValue (*measured);
            };
            compliant = checker.checkAll (lookup, Compliancy::DialogAwareChecker::pausedState).compliant;
        }
    }
    catch (...)
    {
        compliant = false;
    }

    const auto wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    std::string perChannel = "[";

    for (int c = 0; c < numChannels; ++c)
        perChannel += (c > 0 ? "," : "") + number (c < published.maxTruePeaks.size() ? truePeak (published.maxTruePeaks[c].value.load()) : std::nullopt);

    perChannel += "]";

    const auto speech = published.dialogRatio.value.load();
    const auto dialogLoudness = loudness (published.dialogIntegrated.value.load());
    // Without dialogue-gated loudness there is no dialogue loudness range either.
    const auto dialogRange = dialogLoudness.has_value() ? range (published.dialogLra.value.load()) : std::nullopt;

    std::cout << "{\"file\":" << juce::JSON::toString (file.getFullPathName()).toStdString()
              << ",\"sampleRate\":" << number (sampleRate)
              << ",\"channels\":" << numChannels
              << ",\"seconds\":" << number (seconds)
              << ",\"integratedLUFS\":" << number (loudness (published.integrated.value.load()))
              << ",\"loudnessRangeLU\":" << number (range (published.lra.value.load()))
              << ",\"maxMomentaryLUFS\":" << number (loudness (published.momentaryMax.value.load()))
              << ",\"maxShortTermLUFS\":" << number (loudness (published.shortTermMax.value.load()))
              << ",\"maxTruePeakDBTP\":" << number (truePeak (published.overallMaxTruePeak.value.load()))
              << ",\"truePeakPerChannelDBTP\":" << perChannel
              << ",\"dialogIntegratedLUFS\":" << number (dialogLoudness)
              << ",\"dialogLoudnessRangeLU\":" << number (dialogRange)
              << ",\"speechPercent\":" << number (speech >= 0.0f ? std::optional<double> (speech) : std::nullopt)
              << ",\"compliant\":" << (compliant ? "true" : "false")
              << ",\"timeLimitReached\":" << (timeLimitReached ? "true" : "false")
              << ",\"nonFiniteSamples\":" << nonFinite
              << ",\"samplesBeyondRange\":" << beyondRange
              << ",\"warnings\":" << juce::JSON::toString (juce::var (warnings), true).toStdString()
              << ",\"wallSeconds\":" << number (wallSeconds)
              << ",\"realtimeFactor\":" << number (wallSeconds > 0.0 ? std::optional<double> (seconds / wallSeconds) : std::nullopt)
              << "}" << std::endl;

    processor.releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String path, profileName (defaultProfile);

    // Arguments come as the system gives them: UTF-8 (file names such as "ünïcødé ☃.wav").
    const auto argumentAt = [argv] (int i) { return juce::String::fromUTF8 (argv[i]); };

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = argumentAt (i);

        if (argument == "--profile" && i + 1 < argc)
            profileName = argumentAt (++i);
        else if (path.isEmpty() && ! argument.startsWith ("--"))
            path = argument;
        else
            return fail (2, "usage: orvala_measure_file FILE [--profile NAME]");
    }

    if (path.isEmpty())
        return fail (2, "usage: orvala_measure_file FILE [--profile NAME]");
    if (profileName.isEmpty())
        return fail (2, "the profile name is empty");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        return measure (file, profileName);
    }
    catch (const std::exception& e)
    {
        return fail (1, e.what());
    }
    catch (...)
    {
        return fail (1, "the measurement failed");
    }
}
