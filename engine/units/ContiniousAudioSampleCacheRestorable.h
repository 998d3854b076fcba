#pragma once

#include "engine/base/Restorable.h"
#include "engine/units/ContiniousAudioSampleCache.h"

/** Saves an audio sample cache into a value tree and reads it back (a temporary object over a
    cache it does not own). Keys: "POSITION", "NUMCHANNELS", "CACHESIZE", "NUMSAMPLESCACHED" and
    "CHANNELDATA0", "CHANNELDATA1", ... (samples as little-endian 32-bit floats in the text form
    of `juce::MemoryBlock::toBase64Encoding`). */
class ContiniousAudioSampleCacheRestorable : public Restorable
{
public:
    explicit ContiniousAudioSampleCacheRestorable (ContiniousAudioSampleCache& cacheToUse) : cache (cacheToUse) {}

    /** 1 for an invalid tree, otherwise 0. */
    int save (juce::ValueTree tree) override;

    /** Missing or empty channel data leave the cache unchanged (result 0); counts that cannot
        be right (negative, more channels than the engine measures, more cached samples than the
        capacity, a capacity over ten minutes at 384 kHz) leave it unchanged too (result 1). */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    /** "RestorableContiniousAudioSampleCache", also the name of the units' child tree. */
    static juce::Identifier getIdentifier();

private:
    ContiniousAudioSampleCache& cache;
};
