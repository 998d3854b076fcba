#include "engine/offline/FileFeeder.h"

#include "engine/base/EngineKeys.h"
#include "engine/base/TimeLineKeys.h"

#include <array>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace Audio
{

/** Reads the file's blocks on a thread of its own into a small ring of buffers, so that reading
    and measuring overlap. The consumer takes the blocks in file order with `next` and hands each
    back with `release` before taking the next. */
class FileFeeder::ReadAhead
{
public:
    struct Entry
    {
        juce::AudioBuffer<float> buffer;
        juce::int64 position = 0;   ///< of the block's first sample in the file
        juce::int64 fileLength = 0; ///< as known after reading the block
    };

    explicit ReadAhead (AudioFileSource& sourceToRead) : source (sourceToRead)
    {
        for (auto& entry : entries)
            entry.buffer.setSize (source.getNumChannels(), blockSize);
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
    Entry* next()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return filled > 0 || finished; });
        return filled > 0 ? &entries[(size_t) (consumed % numEntries)] : nullptr;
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
    static constexpr int numEntries = 4;

    void read()
    {
        for (juce::int64 produced = 0;; ++produced)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return filled < numEntries || stopping; });
                if (stopping)
                    break;
            }

            // Only this thread touches a free entry until it is counted as filled.
            auto& entry = entries[(size_t) (produced % numEntries)];
            entry.position = source.getPosition();
            if (source.read (entry.buffer) == 0)
                break;
            entry.fileLength = source.getLengthInSamples();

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

    AudioFileSource& source;
    std::array<Entry, numEntries> entries;
    std::mutex mutex;
    std::condition_variable changed;
    int filled = 0;
    juce::int64 consumed = 0;
    bool finished = false;
    bool stopping = false;
    std::thread reader;
};

//==================================================================================================
FileFeeder::FileFeeder (PluginProcessor& p, AudioFileSource& s) : processor (p), source (s), playHead (s.getSampleRate()) {}

FileFeeder::~FileFeeder()
{
    processor.setPlayHead (nullptr);
}

juce::String FileFeeder::prepare()
{
    auto& engine = processor.getEngine();
    processor.releaseResources();
    processor.setPlayHead (&playHead);
    engine.getState().setProperty (EngineKeys::shouldMeasure, true, nullptr);
    engine.getState().setProperty (EngineKeys::timelineGenerationType, TimeLineKeys::processedSampleCounter.toString(), nullptr);
    processor.setNonRealtime (true);
    return processor.prepareForOffline (source.getChannelLayout(), source.getSampleRate(), blockSize);
}

FileFeeder::Outcome FileFeeder::feed (const std::function<bool()>& shouldStop, const std::function<void (const Block&)>& afterBlock)
{
    const auto outcome = feedBlocks (shouldStop, afterBlock);

    // The end of the file (or of what the 24-hour limit let in): the meters measure what they
    // still hold, the last, partial true-peak block included.
    if (outcome != Outcome::stopped)
        processor.getEngine().flushMeasurement();

    return outcome;
}

FileFeeder::Outcome FileFeeder::feedBlocks (const std::function<bool()>& shouldStop, const std::function<void (const Block&)>& afterBlock)
{
    const auto& published = processor.getEngine().getRealtimeParameters();
    ReadAhead readAhead (source);
    juce::MidiBuffer midi;

    while (true)
    {
        if (shouldStop && shouldStop())
            return Outcome::stopped;

        auto* entry = readAhead.next();
        if (entry == nullptr)
            return Outcome::finished;

        Block block;
        block.end = entry->position + entry->buffer.getNumSamples();
        block.fileLength = entry->fileLength;
        playHead.position = entry->position;

        try
        {
            block.reinitialisationWasPending = processor.getEngine().isReinitialisationPending();
            processor.processBlock (entry->buffer, midi);
        }
        catch (const std::exception& e)
        {
            std::cerr << e.what() << "\n" << std::flush;
        }

        readAhead.release();

        if (afterBlock)
            afterBlock (block);

        // Beyond the limit nothing more is measured: stop reading.
        if (published.errorId.value.load() == EngineErrors::timeLimitReached)
            return Outcome::timeLimitReached;
    }
}

} // namespace Audio
