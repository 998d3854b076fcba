// Measures an audio file the way the dropped-file window does: a private offline processor
// (`Audio::PluginProcessor(true)`) whose time line counts processed samples, prepared for the
// file's sample rate and channel layout, fed blocks of 2048 samples read from the audio-file
// source (one thread reads ahead while the processor measures). Prints one line of JSON with the
// results and the speed; what was wrong with the file or the measurement goes to standard error
// as lines beginning "orvala_measure_file: warning: " (and into the JSON's "warnings").
//
//   orvala_measure_file FILE [--profile NAME]
//
// Exit codes: 0 measured, 1 the file could not be read or measured, 2 bad arguments or a
// missing or unknown profile.

#include "engine/base/EngineKeys.h"
#include "engine/files/AudioFileSource.h"
#include "engine/PluginProcessor.h"
#include "profiles/DialogAwareChecker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
const char* const defaultProfile = "EBU R128 ('20)";
constexpr int blockSize = 2048;

/** Reports the file position as a playing transport, like the dropped-file window's play head. */
class FilePlayHead : public juce::AudioPlayHead
{
public:
    explicit FilePlayHead (double rate) : sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setIsPlaying (true);
        return info;
    }

    juce::int64 position = 0;

private:
    double sampleRate;
};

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

/** Reads the file's blocks of `blockSize` samples on a thread of its own into a small ring of
    buffers, so that reading and measuring overlap. The consumer takes the blocks in file order
    with `next` and hands each back with `release` before taking the next. The last block is
    filled up with silence. */
class ReadAhead
{
public:
    struct Block
    {
        juce::AudioBuffer<float> buffer;
        juce::int64 position = 0; ///< of the block's first sample in the file
    };

    explicit ReadAhead (Audio::AudioFileSource& sourceToRead) : source (sourceToRead)
    {
        for (auto& block : blocks)
            block.buffer.setSize (source.getNumChannels(), blockSize);
        reader = std::thread ([this] { read(); });
    }

    ~ReadAhead()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        reader.join();
    }

    /** The next block, or nullptr at the end of the file. */
    Block* next()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return filled > 0 || finished; });
        return filled > 0 ? &blocks[(size_t) (consumed % numBlocks)] : nullptr;
    }

    /** Hands the block of the last `next` back to the reader. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            --filled;
            ++consumed;
        }
        changed.notify_all();
    }

private:
    static constexpr int numBlocks = 4;

    void read()
    {
        for (juce::int64 produced = 0;; ++produced)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return filled < numBlocks || stopping; });
                if (stopping)
                    break;
            }

            // Only this thread touches a free slot until it is counted as filled.
            auto& block = blocks[(size_t) (produced % numBlocks)];
            block.position = source.getPosition();
            if (source.read (block.buffer) == 0)
                break;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++filled;
            }
            changed.notify_all();
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_all();
    }

    Audio::AudioFileSource& source;
    std::array<Block, numBlocks> blocks;
    std::mutex mutex;
    std::condition_variable changed;
    int filled = 0;
    juce::int64 consumed = 0;
    bool finished = false;
    bool stopping = false;
    std::thread reader;
};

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

/** Prepares the private offline processor for the source's rate and layout, as the dropped-file
    window does. Returns an error text when the engine cannot measure the file. */
juce::String prepare (Audio::PluginProcessor& processor, const Audio::AudioFileSource& source, juce::AudioPlayHead& playHead)
{
    auto& engine = processor.getEngine();
    const auto layout = source.getChannelLayout();
    const auto refusal = "the meter cannot measure " + juce::String (source.getNumChannels()) + " channels ("
                       + layout.getDescription() + ")";

    processor.releaseResources();
    engine.getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);
    engine.getState().setProperty (Audio::EngineKeys::timelineGenerationType, "processedSampleCounter", nullptr);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (source.getNumChannels(), 0, source.getSampleRate(), blockSize);
    processor.setChannelLayoutOfBus (true, 0, layout); // the bus may keep another set of as many channels

    // A bus of fewer channels would pass only its channels to the measurement.
    if (processor.getMainBusNumInputChannels() != source.getNumChannels())
        return refusal;

    processor.prepareToPlay (source.getSampleRate(), blockSize);
    engine.getIOManager().setLayout (layout, juce::sendNotificationSync);

    if (engine.getIOManager().getInternalLayout() != layout || engine.getActiveChannels().countNumberOfSetBits() != source.getNumChannels())
        return refusal;
    return {};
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

    FilePlayHead playHead (sampleRate);
    if (const auto refused = prepare (processor, *source, playHead); refused.isNotEmpty())
    {
        processor.setPlayHead (nullptr);
        return fail (1, file.getFullPathName() + ": " + refused);
    }

    const auto& published = engine.getRealtimeParameters();
    juce::StringArray warnings;
    bool timeLimitReached = false;

    {
        // The file is read one block ahead on a thread of its own while the processor measures.
        ReadAhead readAhead (*source);
        juce::MidiBuffer midi;

        while (auto* block = readAhead.next())
        {
            playHead.position = block->position;

            try
            {
                processor.processBlock (block->buffer, midi);
            }
            catch (const std::exception& e)
            {
                std::cerr << e.what() << "\n";
            }

            readAhead.release();

            // Beyond the limit nothing more is measured: stop reading.
            if (published.errorId.value.load() == Audio::EngineErrors::timeLimitReached)
            {
                timeLimitReached = true;
                break;
            }
        }
    }

    const auto length = source->getLengthInSamples();
    const auto seconds = (double) length / sampleRate;

    for (const auto& problem : source->getProblems())
        warn (warnings, file.getFullPathName() + ": " + problem);
    if (timeLimitReached)
        warn (warnings, "the measurement stopped at its 24-hour limit; the rest of "
                            + file.getFullPathName() + " was not measured");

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
              << ",\"warnings\":" << juce::JSON::toString (juce::var (warnings), true).toStdString()
              << ",\"wallSeconds\":" << number (wallSeconds)
              << ",\"realtimeFactor\":" << number (wallSeconds > 0.0 ? std::optional<double> (seconds / wallSeconds) : std::nullopt)
              << "}" << std::endl;

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String path, profileName (defaultProfile);

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--profile" && i + 1 < argc)
            profileName = argv[++i];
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
