// The pipeline on which the dialogue unit measures offline, a few blocks behind the worker.

#include "engine/BlockPipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{

using Audio::BlockPipeline;

/** What the step saw of one block. */
struct Seen
{
    int numSamples = 0;
    float first = 0.0f, last = 0.0f, secondChannel = 0.0f;
    std::optional<Audio::Time> position;
};

TEST (BlockPipelineThreaded, EveryBlockGoesThroughTheStepInOrderBeforeDrainReturns)
{
    // A step faster and slower than the feeder, a ring that wraps many times and one that fills.
    const struct
    {
        int depth;
        bool slowStep;
    } cases[] = { { 4, false }, { 16, true }, { 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << (c.slowStep ? ", slow" : ""));
        std::vector<Seen> seen; // written by the pipeline's thread only, read after `drain`
        BlockPipeline pipeline;
        ASSERT_TRUE (pipeline.start (2, 64, c.depth, [&] (const ProcessingBlock& block, const std::optional<Audio::Time>& position) {
            if (c.slowStep)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            const auto& b = *block.buffer;
            seen.push_back ({ block.numSamples, b.getSample (0, 0), b.getSample (0, std::max (0, block.numSamples - 1)),
                              b.getSample (1, 0), position });
        }));

        juce::AudioBuffer<float> source (2, 100);
        constexpr int numBlocks = 60;
        for (int i = 0; i < numBlocks; ++i)
        {
            for (int s = 0; s < 100; ++s)
            {
                source.setSample (0, s, (float) (i * 1000 + s));
                source.setSample (1, s, (float) -i);
            }
            // Every third block is short, one is longer than the ring takes, one has no position.
            const int numSamples = i == 7 ? 100 : (i % 3 == 0 ? 10 : 64);
            const auto position = i == 5 ? std::optional<Audio::Time>() : std::optional<Audio::Time> (Audio::Time { i * 64, 48000.0 });
            pipeline.push ({ &source, 20, std::min (numSamples, 80) }, position);
        }
        pipeline.drain();
        EXPECT_EQ (pipeline.getNumPending(), 0);

        ASSERT_EQ ((int) seen.size(), numBlocks);
        for (int i = 0; i < numBlocks; ++i)
        {
            SCOPED_TRACE (i);
            const int expected = i == 7 ? 64 : (i % 3 == 0 ? 10 : 64);
            EXPECT_EQ (seen[(size_t) i].numSamples, expected);
            EXPECT_EQ (seen[(size_t) i].first, (float) (i * 1000 + 20)) << "from the block's start sample";
            EXPECT_EQ (seen[(size_t) i].last, (float) (i * 1000 + 20 + expected - 1));
            EXPECT_EQ (seen[(size_t) i].secondChannel, (float) -i);
            EXPECT_EQ (seen[(size_t) i].position.has_value(), i != 5);
            if (seen[(size_t) i].position)
            {
                EXPECT_EQ (seen[(size_t) i].position->samples, i * 64);
            }
        }
    }
}

TEST (BlockPipelineThreaded, StopLetsQueuedBlocksThroughAndTheRingCanBeRebuilt)
{
    std::atomic<int> count { 0 };
    BlockPipeline pipeline;
    const auto step = [&] (const ProcessingBlock&, const std::optional<Audio::Time>&) { ++count; };
    ASSERT_TRUE (pipeline.start (1, 16, 8, step));
    EXPECT_TRUE (pipeline.fits (1, 16));
    EXPECT_FALSE (pipeline.fits (2, 16));

    juce::AudioBuffer<float> source (1, 16);
    source.clear();
    for (int i = 0; i < 5; ++i)
        pipeline.push ({ &source, 0, 16 }, std::nullopt);
    pipeline.stop();
    EXPECT_FALSE (pipeline.isRunning());
    EXPECT_EQ (count.load(), 5);

    ASSERT_TRUE (pipeline.start (4, 32, 2, step));
    EXPECT_TRUE (pipeline.fits (4, 32));
    juce::AudioBuffer<float> wide (4, 32);
    wide.clear();
    for (int i = 0; i < 7; ++i)
        pipeline.push ({ &wide, 0, 32 }, std::nullopt);
    pipeline.drain();
    EXPECT_EQ (count.load(), 12);
    pipeline.drain(); // nothing pending: returns at once
}

} // namespace

TEST (BlockPipelineThreaded, StagesSeeEveryBlockInOrderEachAtItsOwnPace)
{
    // Two stages, a slow one woken for every block and a fast one woken every fourth; blocks go
    // in as views of buffers whose objects are gone before the stages get to them (only their
    // samples stay), and as copies written into the next slot's own buffer.
    constexpr int numBlocks = 50;
    std::vector<float> seenBySlow, seenByFast;
    std::vector<int> channelsSeen;
    BlockPipeline pipeline;
    ASSERT_TRUE (pipeline.start (2, 32, 6,
                                 { { [&] (const ProcessingBlock& block, const std::optional<Audio::Time>&) {
                                        std::this_thread::sleep_for (std::chrono::microseconds (300));
                                        const int last = block.buffer->getNumChannels() - 1;
                                        seenBySlow.push_back (block.buffer->getSample (last, block.numSamples - 1));
                                        channelsSeen.push_back (block.buffer->getNumChannels());
                                    },
                                     1 },
                                   { [&] (const ProcessingBlock& block, const std::optional<Audio::Time>& position) {
                                        seenByFast.push_back (block.buffer->getSample (0, 0) + (position ? 0.0f : 0.5f));
                                    },
                                     4 } }));
    EXPECT_EQ (pipeline.getNumStages(), 2);

    std::vector<std::vector<float>> samples (numBlocks, std::vector<float> (2 * 32));
    for (int i = 0; i < numBlocks; ++i)
    {
        for (int s = 0; s < 32; ++s)
        {
            samples[(size_t) i][(size_t) s] = (float) (100 * i + s);
            samples[(size_t) i][(size_t) (32 + s)] = (float) -i;
        }
        if (i % 5 == 4)
        {
            auto& own = pipeline.nextBuffer (2, 32);
            EXPECT_EQ (&own, &pipeline.nextBuffer (2, 32)) << "the same slot until it is handed over";
            own.copyFrom (0, 0, samples[(size_t) i].data(), 32);
            own.copyFrom (1, 0, samples[(size_t) i].data() + 32, 32);
            pipeline.pushView ({ &own, 0, 32 }, std::nullopt);
        }
        else
        {
            float* channels[] = { samples[(size_t) i].data(), samples[(size_t) i].data() + 32 };
            juce::AudioBuffer<float> view (channels, 2, 32);
            pipeline.pushView ({ &view, 0, 32 }, Audio::Time { i * 32, 48000.0 });
        }
    }
    pipeline.drain();
    EXPECT_EQ (pipeline.getNumPending(), 0);

    ASSERT_EQ ((int) seenBySlow.size(), numBlocks);
    ASSERT_EQ ((int) seenByFast.size(), numBlocks);
    for (int i = 0; i < numBlocks; ++i)
    {
        EXPECT_EQ (seenBySlow[(size_t) i], (float) -i) << i;
        EXPECT_EQ (seenByFast[(size_t) i], (float) (100 * i) + (i % 5 == 4 ? 0.5f : 0.0f)) << i;
        EXPECT_EQ (channelsSeen[(size_t) i], 2) << i;
    }

    // A copy takes the block's channel count, not the ring's.
    juce::AudioBuffer<float> mono (1, 32);
    mono.clear();
    pipeline.push ({ &mono, 0, 32 }, std::nullopt);
    pipeline.stop();
    EXPECT_EQ (channelsSeen.back(), 1);
}
