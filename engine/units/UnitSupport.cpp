/*
 * Shared helpers that turn meter data into forwarded values, layouts and time ranges, prepare
 * meters, and carry a meter's state through a session tree. Saving writes the meter snapshot as
 * Base64 text and puts the audio cache in a child of the same tree. On the way back, the snapshot
 * and its stored parameters can be checked against the current stream, and the cached audio can be
 * fed again in blocks with their original positions. Failures come back as return values, with
 * preparation errors also written to the error stream.
 */
#include "engine/units/UnitSupport.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "engine/base/Restorable.h"
#include "engine/units/ContiniousAudioSampleCacheRestorable.h"

#include <limits>

namespace Audio::UnitSupport
{

namespace
{
const juce::Identifier dataKey ("DATA");
} // namespace

void forwardRangeWidth (tulmar::CachedForwardingValue<float>& width, tulmar::CachedForwardingValue<tulmar::Range<float>>& range)
{
    // The source captures both values by reference, so they must outlive every call of it.
    width.setSource ([&width, &range]
    {
        // Both ends come from this one read, so they belong to the same range; -23 to -18 gives 5,
        // in either order.
        const auto r = range.get();

        if (r.start.hasValue() && r.end.hasValue())
            return std::abs (*r.end - *r.start);

        return width.defaultValue;
    });
}

tulmar::SurroundChannelLayout makeCustomChannelLayout (const std::vector<int>& channelKinds)
{
    using Position = tulmar::SurroundChannelLayout::SpeakerPosition;

    std::vector<tulmar::MultiChannelLayout::ChannelNames> names;
    std::vector<tulmar::optional<Position>> positions;

    // Names follow the index and positions the kind, one of each per channel, so both lists stay
    // equally long; a kind other than 0 or 1 gets an empty position.
    for (std::size_t i = 0; i < channelKinds.size(); ++i)
    {
        names.emplace_back ("Channel " + std::to_string (i), "#" + std::to_string (i));

        if (channelKinds[i] == 0)
            positions.emplace_back (Position (0.0f, 0.0f));
        else if (channelKinds[i] == 1)
            positions.emplace_back (Position (-90.0f, 0.0f));
        else
            positions.emplace_back();
    }

    return tulmar::SurroundChannelLayout ("Custom", std::move (names), std::move (positions));
}

void reportError (const std::string& message)
{
    std::cerr << message << "\n";
    std::cerr.flush();
}

bool prepareMeter (tulmar::AlgorithmBase& meter, const tulmar::ParameterMap& parameters)
{
    // Only the library's own error type becomes false; any other exception reaches the caller.
    try
    {
        const auto check = meter.canPrepare (parameters);

        if (! check.isOk())
        {
            reportError (check.getMessage());
            return false;
        }

        meter.prepare (parameters, true);
        return true;
    }
    catch (const tulmar::AlgorithmExceptions::Error& e)
    {
        reportError (e.what());
        return false;
    }
}

//==================================================================================================
PublishedBlockHistory::Grid publishedGridOf (const tulmar::BlockTimeGrid& grid)
{
    return { static_cast<double> (grid.getSampleRate()), grid.getBlockLength(), grid.getOffset() };
}

TimeRange modifiedBlockEnds (const tulmar::Range<double>& startsInSeconds, double sampleRate, std::int64_t blockLength)
{
    const auto& r = startsInSeconds;
    auto a = std::llround ((r.start.hasValue() ? *r.start : 0.0) * sampleRate);
    // An open end stops one block short of the largest integer, so that adding the block length
    // below cannot overflow.
    auto b = r.end.hasValue() ? std::llround (*r.end * sampleRate) : std::numeric_limits<std::int64_t>::max() - blockLength;

    if (b < a)
        std::swap (a, b);

    // Block starts become block ends: at 48000 Hz with blocks of 4800 samples, 1 s to 2 s gives
    // 52800 to 100800.
    return { { a + blockLength, sampleRate }, { b + blockLength, sampleRate } };
}

std::size_t entriesPerDay (const Time& blockTime)
{
    const auto seconds = blockTime.getSeconds();
    // Blocks of 0.1 s give 864000 entries; a zero, negative or non-finite length gives 0 instead
    // of a meaningless division.
    return seconds > 0.0 && std::isfinite (seconds) ? static_cast<std::size_t> (std::lround (86400.0 / seconds)) : 0;
}

//==================================================================================================
int saveSnapshot (juce::ValueTree tree, const juce::MemoryBlock& snapshot, ContiniousAudioSampleCache& cache)
{
    // An empty snapshot leaves the tree untouched. Otherwise the caller's tree changes although it
    // is passed by value, since a ValueTree is a handle to shared data.
    if (snapshot.isEmpty())
        return Restorable::nothingToSave;

    tree.setProperty (dataKey, snapshot.toBase64Encoding(), nullptr);
    ContiniousAudioSampleCacheRestorable (cache).save (tree.getOrCreateChildWithName (ContiniousAudioSampleCacheRestorable::getIdentifier(), nullptr));
    return Restorable::saved;
}

juce::MemoryBlock readSnapshot (const juce::ValueTree& tree)
{
    juce::MemoryBlock data;

    // A failed decode can leave partial bytes behind, so they are dropped and the caller sees an
    // empty block.
    if (! data.fromBase64Encoding (tree.getProperty (dataKey).toString()))
        data.reset();

    return data;
}

bool isMadeFor (const tulmar::ParameterMap& stored, const tulmar::AudioStreamDescription& description)
{
    namespace Keys = tulmar::Metering::Keys;

    // A missing entry or one of another type yields a null pointer and thus no match.
    const auto* storedBlockSize = stored.count (Keys::maxInputBlockSize) != 0 ? tulmar::any_cast<unsigned int> (&stored.at (Keys::maxInputBlockSize)) : nullptr;
    const auto* storedRate = stored.count (tulmar::Keys::sampleRate) != 0 ? tulmar::any_cast<float> (&stored.at (tulmar::Keys::sampleRate)) : nullptr;

    return storedBlockSize != nullptr && storedRate != nullptr
           && static_cast<int> (*storedBlockSize) == description.maxBlockSize && *storedRate == description.sampleRate;
}

void replayCachedAudio (const juce::ValueTree& tree, const tulmar::AudioStreamDescription& description,
                        const std::function<void (std::int64_t, const ProcessingBlock&)>& feed)
{
    ContiniousAudioSampleCache cached;
    ContiniousAudioSampleCacheRestorable (cached).restore (tree.getChildWithName (ContiniousAudioSampleCacheRestorable::getIdentifier()), juce::dontSendNotification);
    auto buffer = cached.copyToBuffer();
    const auto n = buffer.getNumSamples();
    // At least 1, or the loop below would never advance.
    const auto pieceLength = std::max (1, description.maxBlockSize);

    for (int offset = 0; offset < n; offset += pieceLength)
        feed (cached.getPosition() - n + offset, { &buffer, offset, std::min (pieceLength, n - offset) });
}

} // namespace Audio::UnitSupport
