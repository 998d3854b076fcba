#pragma once

// Writes test signals into audio files with JUCE's writers.

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace orvala::test
{

/** Writes `channels` (all of one length) into `file` with a writer of `format`, replacing it. */
inline void writeAudioFile (juce::AudioFormat& format, const juce::File& file, const Channels& channels, double sampleRate,
                            int bitsPerSample)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned int) channels.size(), bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());

    ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size()));
}

} // namespace orvala::test
