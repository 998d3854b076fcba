/*
 * Exercises a ring buffer per channel that keeps the newest samples of a time line, and the
 * adapter that saves it to a juce::ValueTree and restores it. A test sets channels and capacity
 * with resize and the start with setPosition; each write then advances the position by the block's
 * length while the oldest samples fall out. A block marked as staying is referred to instead of
 * copied until the cache settles, so its buffer has to live that long. The restore tests check
 * that missing or damaged data leaves an existing cache as it was.
 */
#include "engine/units/ContiniousAudioSampleCache.h"
#include "engine/units/ContiniousAudioSampleCacheRestorable.h"

#include <gtest/gtest.h>

namespace
{
/** A buffer whose channel c holds first + c * 100, first + 1 + c * 100, ... */
juce::AudioBuffer<float> ramp (int numChannels, int numSamples, float first)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < numSamples; ++k)
            buffer.setSample (c, k, first + static_cast<float> (k + c * 100));
    return buffer;
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int c)
{
    // Copies the samples out, so that gtest can compare them as a vector and print both sides when
    // they differ.
    return { buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples() };
}
} // namespace

TEST (AudioSampleCache, KeepsTheNewestSamplesInOrder)
{
    ContiniousAudioSampleCache cache;
    cache.resize (2, 4);
    cache.setPosition (100);

    auto first = ramp (2, 3, 1.0f);
    cache.write ({ &first, 0, 3 });
    EXPECT_EQ (cache.getPosition(), 103);
    // This reference is held across the second write, so the later checks see the live ring and
    // not a copy.
    const auto& ring = cache.getChannels()[0];
    EXPECT_EQ (ring.numCached, 3u);
    EXPECT_EQ (ring.writeIndex, 3u);
    EXPECT_EQ (ring.readIndex, 0u);

    auto second = ramp (2, 3, 4.0f);
    cache.write ({ &second, 0, 3 });
    // The second block puts 4 into slot 3 and wraps, with 5 and 6 going into slots 0 and 1. The
    // ring then holds 5, 6, 3, 4 and its oldest sample sits in slot 2, which is also the next to
    // be overwritten. When the ring is full the two indices meet, so the count has to tell full
    // from empty.
    EXPECT_EQ (ring.numCached, 4u);
    EXPECT_EQ (ring.writeIndex, 2u);
    EXPECT_EQ (ring.readIndex, 2u);

    const auto copy = cache.copyToBuffer();
    // The copy starts at the read index, so the samples come out oldest first however they lie in
    // the ring.
    EXPECT_EQ (channel (copy, 0), (std::vector<float> { 3, 4, 5, 6 }));
    EXPECT_EQ (channel (copy, 1), (std::vector<float> { 103, 104, 105, 106 }));
}

TEST (AudioSampleCache, ALongBlockKeepsItsLastSamplesAndAJumpEmptiesTheRings)
{
    ContiniousAudioSampleCache cache;
    cache.resize (1, 4);

    auto buffer = ramp (1, 12, 0.0f);
    cache.write ({ &buffer, 2, 10 }); // samples 2 ... 11
    EXPECT_EQ (channel (cache.copyToBuffer(), 0), (std::vector<float> { 8, 9, 10, 11 }));

    cache.setPosition (cache.getPosition()); // the same position keeps the rings
    EXPECT_EQ (cache.getNumCached(), 4);

    // Samples cached before a jump no longer adjoin those that follow, so they are dropped.
    cache.setPosition (5000);
    EXPECT_EQ (cache.getNumCached(), 0);
    EXPECT_EQ (cache.copyToBuffer().getNumSamples(), 0);
}

TEST (AudioSampleCache, CapacityZeroIgnoresSamples)
{
    ContiniousAudioSampleCache cache;
    cache.resize (2, 0);
    auto buffer = ramp (2, 8, 0.0f);
    cache.write ({ &buffer, 0, 8 });

    EXPECT_EQ (cache.getNumCached(), 0);
    // The position still counts the 8 samples although none was stored.
    EXPECT_EQ (cache.getPosition(), 8);
    EXPECT_EQ (cache.copyToBuffer().getNumSamples(), 0);
}

TEST (AudioSampleCache, ChannelsWithoutRingAreNotCached)
{
    ContiniousAudioSampleCache cache;
    // There is one ring for a block of three channels. The two extra channels are passed over, and
    // the copy has as many channels as there are rings.
    cache.resize (1, 4);
    auto buffer = ramp (3, 2, 0.0f);
    cache.write ({ &buffer, 0, 2 });
    EXPECT_EQ (cache.copyToBuffer().getNumChannels(), 1);
}

TEST (AudioSampleCache, BlocksReferredToUntilSettledLeaveTheRingsAsCopiedBlocksDo)
{
    // The same blocks written as copies and as blocks whose samples stay (each its own buffer,
    // as long as the test holds them) leave every ring exactly alike once settled: samples,
    // indices and count. The sequences mix short and long blocks, more blocks than the cache
    // refers to at once, blocks of fewer channels, copied blocks in between, settling midway and
    // a jump on the time line; one step is (length, channels, stays, settle after, jump after).
    struct Step
    {
        int length, numChannels;
        // `stays` goes into write as the fourth value of the block. The two flags after it default
        // to false, so most steps need just three values.
        bool stays, settle = false, jump = false;
    };
    const struct
    {
        const char* name;
        int capacity;
        std::vector<Step> steps;
    } cases[] = {
        { "short blocks", 10, { { 3, 2, true }, { 3, 2, true }, { 3, 2, true }, { 3, 2, true }, { 3, 2, true } } },
        { "fewer than the capacity", 100, { { 7, 2, true }, { 5, 2, true } } },
        { "a block longer than the capacity", 8, { { 3, 2, true }, { 21, 2, true }, { 2, 2, true } } },
        { "copies in between", 10, { { 4, 2, true }, { 3, 2, false }, { 6, 2, true }, { 5, 2, false }, { 2, 2, true } } },
        { "fewer channels", 10, { { 4, 2, true }, { 6, 1, true }, { 7, 1, true }, { 3, 2, true } } },
        { "settled midway and a jump", 10, { { 4, 2, true, true }, { 9, 2, true, false, true }, { 8, 2, true }, { 1, 2, true } } },
        { "more blocks than references", 1000, std::vector<Step> (300, Step { 1, 2, true }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ContiniousAudioSampleCache copied, referred;
        for (auto* cache : { &copied, &referred })
        {
            cache->resize (2, c.capacity);
            cache->setPosition (50);
        }

        std::vector<juce::AudioBuffer<float>> blocks;
        // The cache may refer to these buffers until it settles. Without the reserve, a growing
        // vector would move them to other addresses in the middle of the test.
        blocks.reserve (c.steps.size());
        float next = 1.0f;
        for (const auto& step : c.steps)
        {
            // The buffer is two samples longer than the block, which starts at index 1, so a wrong
            // offset picks up a wrong value. With `next` at 1 and a length of 3 the buffer holds 1
            // to 5 and 2, 3, 4 are written; the next block then goes on with 5.
            blocks.push_back (ramp (step.numChannels, step.length + 2, next));
            next += (float) step.length;
            copied.write ({ &blocks.back(), 1, step.length });
            referred.write ({ &blocks.back(), 1, step.length, step.stays });
            if (step.settle)
                referred.settle();
            if (step.jump)
                for (auto* cache : { &copied, &referred })
                    cache->setPosition (cache->getPosition() + 7);
        }

        // Each case ends with a block that stays, so references must be pending here. Without them
        // the comparison would merely set copies against copies.
        EXPECT_EQ (referred.hasReferences(), c.steps.back().stays);
        // A save settles what is referred to first.
        juce::ValueTree savedCopied ("C"), savedReferred ("C");
        ContiniousAudioSampleCacheRestorable (copied).save (savedCopied);
        ContiniousAudioSampleCacheRestorable (referred).save (savedReferred);
        EXPECT_TRUE (savedReferred.isEquivalentTo (savedCopied));
        referred.settle();
        EXPECT_FALSE (referred.hasReferences());
        EXPECT_EQ (referred.getPosition(), copied.getPosition());
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& a = copied.getChannels()[(std::size_t) ch];
            const auto& b = referred.getChannels()[(std::size_t) ch];
            // Compares the raw storage in slot order, which is stricter than comparing the samples
            // in time order through copyToBuffer.
            EXPECT_EQ (b.samples, a.samples) << "channel " << ch;
            EXPECT_EQ (b.readIndex, a.readIndex);
            EXPECT_EQ (b.writeIndex, a.writeIndex);
            EXPECT_EQ (b.numCached, a.numCached);
        }
        // Guards against a case that passes because both caches are empty.
        EXPECT_GT (copied.getNumCached(), 0);
    }
}

TEST (AudioSampleCacheRestorable, RoundTrip)
{
    ContiniousAudioSampleCache cache;
    cache.resize (2, 4);
    cache.setPosition (1000);
    auto buffer = ramp (2, 6, 0.5f);
    cache.write ({ &buffer, 0, 6 });

    juce::ValueTree tree (ContiniousAudioSampleCacheRestorable::getIdentifier());
    ASSERT_EQ (ContiniousAudioSampleCacheRestorable (cache).save (tree), 0);
    EXPECT_EQ (tree.getType().toString(), "RestorableContiniousAudioSampleCache");
    EXPECT_EQ (static_cast<int> (tree.getProperty ("CACHESIZE")), 4);
    EXPECT_EQ (static_cast<int> (tree.getProperty ("NUMSAMPLESCACHED")), 4);
    // JUCE's base64 text begins with the number of bytes and a dot: 4 cached samples of 4 bytes
    // each make 16.
    EXPECT_TRUE (tree.getProperty ("CHANNELDATA1").toString().startsWith ("16."));

    ContiniousAudioSampleCache restored;
    // The new cache has not been resized. Its channels, capacity and position all come from the
    // tree, the position being 1000 + 6.
    ASSERT_EQ (ContiniousAudioSampleCacheRestorable (restored).restore (tree, juce::dontSendNotification), 0);
    EXPECT_EQ (restored.getPosition(), 1006);
    EXPECT_EQ (restored.getCapacity(), 4);
    EXPECT_EQ (restored.getNumCached(), 4);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (channel (restored.copyToBuffer(), c), channel (cache.copyToBuffer(), c));

    // An invalid tree has nowhere to store properties, so the save reports 1 instead of 0.
    EXPECT_EQ (ContiniousAudioSampleCacheRestorable (cache).save (juce::ValueTree()), 1);
}

TEST (AudioSampleCacheRestorable, MissingOrDamagedDataLeaveTheCacheAlone)
{
    ContiniousAudioSampleCache empty;
    empty.resize (2, 4);
    juce::ValueTree nothingCached ("cache");
    ContiniousAudioSampleCacheRestorable (empty).save (nothingCached); // "NUMSAMPLESCACHED" 0

    ContiniousAudioSampleCache target;
    target.resize (1, 8);
    target.setPosition (77);
    auto buffer = ramp (1, 3, 1.0f);
    target.write ({ &buffer, 0, 3 });

    const auto unchanged = [&target]
    {
        // 77 plus the 3 samples written gives position 80. The capacity of 8 differs from the 4 in
        // the saved empty cache, so a restore that went ahead would show.
        return target.getPosition() == 80 && target.getCapacity() == 8 && target.getNumCached() == 3;
    };

    EXPECT_EQ (ContiniousAudioSampleCacheRestorable (target).restore (nothingCached, juce::dontSendNotification), 0);
    EXPECT_TRUE (unchanged());

    struct Case
    {
        const char* key;
        juce::var value;
    };
    // Each tree is a good save with one value changed, so the refusal is due to that value alone.
    // The last case claims 9 cached samples, one more than the capacity of 8.
    for (const auto& damage : { Case { "NUMCHANNELS", -1 }, Case { "NUMCHANNELS", 100000 }, Case { "CACHESIZE", -4 },
                                Case { "CACHESIZE", 2000000000 }, Case { "NUMSAMPLESCACHED", 9 } })
    {
        juce::ValueTree tree ("cache");
        ContiniousAudioSampleCacheRestorable (target).save (tree);
        tree.setProperty (damage.key, damage.value, nullptr);
        EXPECT_EQ (ContiniousAudioSampleCacheRestorable (target).restore (tree, juce::dontSendNotification), 1) << damage.key;
        EXPECT_TRUE (unchanged()) << damage.key;
    }

    juce::ValueTree missingData ("cache");
    ContiniousAudioSampleCacheRestorable (target).save (missingData);
    missingData.removeProperty ("CHANNELDATA0", nullptr);
    // A missing channel counts as nothing to restore and returns 0, unlike the impossible numbers
    // above, which return 1. The cache stays untouched either way.
    EXPECT_EQ (ContiniousAudioSampleCacheRestorable (target).restore (missingData, juce::dontSendNotification), 0);
    EXPECT_TRUE (unchanged());
}

TEST (AudioSampleCacheRestorable, RandomTreesNeitherCrashNorOverrun)
{
    // The fixed seed repeats the same 3000 trees on each run, so a failure can be reproduced.
    juce::Random random (20260101);
    const char* keys[] = { "POSITION", "NUMCHANNELS", "CACHESIZE", "NUMSAMPLESCACHED", "CHANNELDATA0", "CHANNELDATA1", "CHANNELDATA2" };

    for (int round = 0; round < 3000; ++round)
    {
        juce::ValueTree tree ("cache");
        for (const auto* key : keys)
        {
            switch (random.nextInt (5))
            {
                case 0: break; // missing
                // The upper end of a juce::Range is excluded, so this gives -8 to 63: small
                // numbers that are often plausible, and so get further into restore than wild
                // ones.
                case 1: tree.setProperty (key, random.nextInt ({ -8, 64 }), nullptr); break;
                case 2: tree.setProperty (key, random.nextInt64(), nullptr); break;
                case 3:
                {
                    juce::MemoryBlock bytes (static_cast<std::size_t> (random.nextInt (64)));
                    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
                    tree.setProperty (key, bytes.toBase64Encoding(), nullptr);
                    break;
                }
                // Has the outward form of JUCE's base64 text, something before a dot and something
                // after it, but with a length in front that need not fit the data.
                default: tree.setProperty (key, juce::String::toHexString (random.nextInt()) + "." + juce::String (random.nextInt (9)), nullptr); break;
            }
        }

        ContiniousAudioSampleCache cache;
        const auto result = ContiniousAudioSampleCacheRestorable (cache).restore (tree, juce::dontSendNotification);
        EXPECT_TRUE (result == 0 || result == 1);
        const auto copy = cache.copyToBuffer();
        // Whatever restore accepted, the cache may not claim more samples than it has room for.
        EXPECT_LE (copy.getNumSamples(), cache.getCapacity());
    }
}
