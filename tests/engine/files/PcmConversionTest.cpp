#include "engine/files/PcmConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using tulmar::InstructionSet;

TEST (PcmConversion, EverySetGivesThePortableSamplesForAnyLengthAndLayout)
{
    // Random bytes (extreme integers, and NaN and infinite floats among them), frame counts around
    // the vector steps and the converter's runs, channel counts on either side of its limit.
    std::mt19937 random (7);
    std::vector<std::uint8_t> bytes (1100 * 10 * 4);
    for (auto& b : bytes)
        b = (std::uint8_t) random();

    struct Format
    {
        int bits;
        bool isFloat;
    };
    for (const auto format : { Format { 16, false }, Format { 24, false }, Format { 32, true } })
        for (const int numChannels : { 1, 2, 3, 6, 8, 10 })
            for (const int numFrames : { 1, 2, 3, 5, 8, 511, 512, 513, 1100 })
            {
                // Only the frames themselves lie in the data: nothing beyond may be read.
                const std::vector<std::uint8_t> data (bytes.begin(), bytes.begin() + numFrames * numChannels * format.bits / 8);
                std::vector<std::vector<float>> expected ((std::size_t) numChannels, std::vector<float> ((std::size_t) numFrames));
                std::vector<float*> expectedChannels;
                for (auto& c : expected)
                    expectedChannels.push_back (c.data());
                Audio::PcmConversion::toFloatWith (InstructionSet::portable, format.bits, format.isFloat, data.data(), numFrames,
                                                   numChannels, expectedChannels.data());

                // Channels at every alignment, the same one or each its own; nothing around them is written.
                for (const auto set : { InstructionSet::sse2, InstructionSet::avx, InstructionSet::avx512 })
                    for (const int shift : { 0, 1, 3, 8 })
                    {
                        constexpr std::size_t margin = 16;
                        std::vector<std::vector<float>> got ((std::size_t) numChannels, std::vector<float> ((std::size_t) numFrames + 2 * margin, 0.5f));
                        std::vector<float*> gotChannels;
                        for (std::size_t c = 0; c < got.size(); ++c)
                            gotChannels.push_back (got[c].data() + margin + (shift == 8 ? c % 8 : (std::size_t) shift));
                        Audio::PcmConversion::toFloatWith (set, format.bits, format.isFloat, data.data(), numFrames, numChannels,
                                                           gotChannels.data());
                        for (int c = 0; c < numChannels; ++c)
                        {
                            const auto& channel = got[(std::size_t) c];
                            const auto* start = gotChannels[(std::size_t) c];
                            EXPECT_EQ (std::memcmp (start, expected[(std::size_t) c].data(), sizeof (float) * (std::size_t) numFrames), 0)
                                << format.bits << " bits, " << numChannels << " channels, " << numFrames << " frames, set " << (int) set
                                << ", shift " << shift << ", channel " << c;
                            const auto written = [&] (float v) { return v != 0.5f; };
                            EXPECT_TRUE (std::none_of (channel.data(), start, written)) << "before channel " << c;
                            EXPECT_TRUE (std::none_of (start + numFrames, channel.data() + channel.size(), written)) << "after channel " << c;
                        }
                    }
            }

    // The portable samples are JUCE's (the file tests compare them with JUCE's reader): the top of
    // a 32-bit value over 0x7fffffff.
    const std::uint8_t frame[] = { 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f };
    float left = 0.0f, right = 0.0f;
    float* channels[] = { &left, &right };
    Audio::PcmConversion::toFloat (24, false, frame, 1, 2, channels);
    EXPECT_EQ (left, (float) (std::int32_t) 0x80000000 * (1.0f / (float) 0x7fffffff));
    EXPECT_EQ (right, (float) (std::int32_t) 0x7fffff00 * (1.0f / (float) 0x7fffffff));
}
