#include "engine/offline/FileFeeder.h"

#include "engine/base/EngineKeys.h"
#include "engine/base/TimeLineKeys.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace Audio
{

/** Reads the file's blocks on a thread of its own into a small ring of runs of blocks, so that
    reading and measuring overlap. The consumer takes the runs in file order with `next` and hands
    each back with `release` before taking the next. */
class FileFeeder::ReadAhead
{
public:
    struct Entry
    {
        juce::AudioBuffer<float> buffer; ///< whole blocks, as many as were read
        juce::int64 position = 0;        ///< of the run's first sample in the file
        juce::int64 fileLength = 0;      ///< as known after reading the run
    };

    explicit ReadAhead (AudioFileSource& sourceToRead)
        : source (sourceToRead), runLength (blocksPerRun (sourceToRead.getNumChannels()) * blockSize)
    {
        for (auto& entry : entries)
            entry.buffer.setSize (source.getNumChannels(), runLength);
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
        consumerWaiting = true;
        changed.wait (lock, [this] { return filled > 0 || finished; });
        consumerWaiting = false;
        return filled > 0 ? &entries[(size_t) (consumed % numEntries)] : nullptr;
    }

    /** Hands the block of the last `next` back to the reader. */
    void release()
    {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            --filled;
            ++consumed;
            wake = readerWaiting && filled <= refillLevel;
        }
        if (wake)
            changed.notify_all();
    }

private:
    // The reader fills the ring and then sleeps until the measuring has taken half of it, so
    // that each side wakes the other once every few blocks instead of for every block.
    static constexpr int numEntries = 4;
    static constexpr int refillLevel = numEntries / 2;

    void read()
    {
        for (juce::int64 produced = 0;; ++produced)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (filled == numEntries)
                {
                    readerWaiting = true;
                    changed.wait (lock, [this] { return filled <= refillLevel || stopping; });
                    readerWaiting = false;
                }
                if (stopping)
                    break;
            }

            // Only this thread touches a free entry until it is counted as filled. The source is
            // read as if each block were handed over on its own: the end of the file (and a
            // stream that turns out shorter) falls into the same block either way. A source of
            // fixed length reads the whole run at once and keeps the blocks up to its end.
            auto& entry = entries[(size_t) (produced % numEntries)];
            entry.position = source.getPosition();
            entry.buffer.setSize (source.getNumChannels(), runLength, false, false, true);
            int numRead = 0;
            bool atEnd = false;
            if (source.hasFixedLength())
            {
                const int fromFile = source.read (entry.buffer);
                numRead = (fromFile + blockSize - 1) / blockSize * blockSize;
                atEnd = fromFile < runLength;
            }
            while (! atEnd && numRead < runLength)
            {
                juce::AudioBuffer<float> block (entry.buffer.getArrayOfWritePointers(), entry.buffer.getNumChannels(), numRead, blockSize);
                if (source.read (block) == 0)
                {
                    atEnd = true;
                    break;
                }
                numRead += blockSize;
            }
            if (numRead == 0)
                break;
            entry.buffer.setSize (source.getNumChannels(), numRead, true, false, true);
            entry.fileLength = source.getLengthInSamples();

            bool wake = false;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++filled;
                wake = consumerWaiting;
            }
            if (wake)
                changed.notify_all();
            if (atEnd)
                break;
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_all();
    }

    AudioFileSource& source;
    const int runLength;
    std::array<Entry, numEntries> entries;
    std::mutex mutex;
    std::condition_variable changed;
    int filled = 0;
    juce::int64 consumed = 0;
    bool finished = false;
    bool stopping = false;
    bool readerWaiting = false;
    bool consumerWaiting = false;
    std::thread reader;
};

//==================================================================================================
int FileFeeder::blocksPerRun (int numChannels) noexcept
{
    return std::clamp (samplesPerRun / (blockSize * std::max (1, numChannels)), 1, maxBlocksPerRun);
}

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
