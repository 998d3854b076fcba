#pragma once

#include "engine/files/AudioFileSource.h"
#include "engine/offline/FilePlayHead.h"
#include "engine/PluginProcessor.h"

#include <functional>
#include <memory>

namespace Audio
{

/** Feeds an audio file into a private offline processor (`PluginProcessor (true)`) as fast as it
    measures: blocks of `blockSize` samples, the last one filled up with silence, handed to
    `processBlock` in non-real-time mode in runs of several blocks (the processor measures a run
    block by block, as if each had been handed over alone, and returns once it measured them), with
    a play head at the file position. The next run is read on a thread of the feeder's own while
    the processor measures the current one. The dropped-file window and the measuring program both
    measure files through it.

    `prepare` on the message thread (or with the message manager locked), `feed` on the thread
    that stands in for the processor's audio thread.

    @code
    Audio::FileFeeder feeder (processor, *source);
    if (const auto refusal = feeder.prepare(); refusal.isNotEmpty())
        return fail (refusal);
    feeder.feed ([&] { return shouldStop(); }, [&] (const Audio::FileFeeder::Block& block) { progress (block.end); });
    @endcode */
class FileFeeder
{
public:
    static constexpr int blockSize = 2048;

    /** Blocks per run for `numChannels` channels: up to `maxBlocksPerRun`, fewer for many
        channels, at least one. Handing over runs lets the processor's threads meet once a run
        instead of once a block. */
    static int blocksPerRun (int numChannels) noexcept;
    static constexpr int maxBlocksPerRun = 128;

    /** How feeding ended. */
    enum class Outcome
    {
        finished,        ///< the whole file was fed
        stopped,         ///< `shouldStop` said so
        timeLimitReached ///< the measurement stopped at its 24-hour limit; the rest was not fed
    };

    /** A run of blocks that was fed. */
    struct Block
    {
        /** The file position after the run, padding included: a file of 1000 samples ends at 2048. */
        juce::int64 end = 0;
        /** The file's length in samples as known after reading the run (a damaged FLAC stream
            turns out shorter while it is read). */
        juce::int64 fileLength = 0;
        /** Whether the processor had a re-initialisation pending when the run was handed over
            (it re-initialised before measuring it). */
        bool reinitialisationWasPending = false;
    };

    /** Both must outlive the feeder. */
    FileFeeder (PluginProcessor& processor, AudioFileSource& source);

    /** Takes the play head off the processor. */
    ~FileFeeder();

    /** Readies the processor for the file: releases it, gives it the play head, switches the
        measurement on with its time line on processed samples, switches to non-real-time mode and
        prepares it for the file's rate and layout (`PluginProcessor::prepareForOffline`). Returns
        an empty text, or why the file cannot be measured (one sentence). */
    juce::String prepare();

    /** Feeds the file from its start. `shouldStop` is asked before every run; `afterBlock` (may
        be empty) is called on this thread after every run. The source is read on another thread
        meanwhile: ask the block, not the source, for lengths and positions. A `std::exception` that the
        processor raises is written to standard error and feeding goes on. Unless stopped, the
        meters then measure the file's last samples (`Engine::flushMeasurement`). */
    Outcome feed (const std::function<bool()>& shouldStop, const std::function<void (const Block&)>& afterBlock);

private:
    Outcome feedBlocks (const std::function<bool()>& shouldStop, const std::function<void (const Block&)>& afterBlock);

    class ReadAhead;

    /** What one run holds at most, in samples of all channels together. */
    static constexpr int samplesPerRun = 256 * blockSize;

    PluginProcessor& processor;
    AudioFileSource& source;
    FilePlayHead playHead;

    JUCE_DECLARE_NON_COPYABLE (FileFeeder)
};

} // namespace Audio
