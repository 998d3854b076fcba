/*
 * Checks a processor that turns a multichannel block into one number: the squared samples summed
 * per channel and weighted by speaker position, with no division by the block length. The helper
 * measure prepares a fresh processor for a layout and runs one constant block through it. The
 * weight function is also called directly with speaker positions, and the last test covers the
 * refusals before and after prepare.
 */
#include "dsp/metering/InstantaneousEnergyProcessor.h"
#include "dsp/metering/SingleChannelEnergyProcessor.h"

#include "dsp/framework/Keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;

using Position = SurroundChannelLayout::SpeakerPosition;

/** Channel c holds `values[c]` in every one of its n samples. */
MultiChannel<Vector<float>> constantBlock (const MultiChannelLayout& layout, const std::vector<float>& values, int n)
{
    MultiChannel<Vector<float>> block (layout, Specification<Vector<float>> (n));
    for (int c = 0; c < layout.getNumChannels(); ++c)
    {
        auto channel = block[c];
        for (int i = 0; i < n; ++i)
            channel[i] = values[(std::size_t) c];
    }
    return block;
}

// Needs at least as many values as the layout has channels, because constantBlock indexes them
// unchecked.
float measure (const SurroundChannelLayout& layout, const std::vector<float>& values, int n = 10)
{
    InstantaneousEnergyProcessor processor ("energy");
    ParameterMap parameters;
    parameters[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (layout));
    processor.prepare (parameters, true);

    const auto block = constantBlock (layout, values, n);
    // A sum of squares cannot be negative, so a result that processOrThrow never wrote would show
    // up as -1.
    float energy = -1.0f;
    processor.processOrThrow (block, energy);
    return energy;
}

TEST (InstantaneousEnergyProcessor, SumsSquaresWithPositionWeights)
{
    // Ten samples of 0.5 and 0.25 give 10 * 0.3125 = 3.125; a mean would give 0.3125.
    EXPECT_FLOAT_EQ (measure (SurroundChannelLayout::Stereo, { 0.5f, 0.25f }), 10.0f * (0.25f + 0.0625f));
    EXPECT_EQ (measure (SurroundChannelLayout::Stereo, { 0.0f, 0.0f }), 0.0f);

    // 5.1: the surrounds count +1.5 dB, the LFE not at all.
    const float surround = 1.4125375747680664f;
    // With one sample of 1.0 per channel the energy is the sum of the weights: three of 1, two of
    // 1.4125 and one of 0, about 5.825.
    EXPECT_FLOAT_EQ (measure (SurroundChannelLayout::Surround_5_1, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, 1),
                     3.0f + 2.0f * surround);
    EXPECT_FLOAT_EQ (measure (SurroundChannelLayout::Surround_5_1, { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }, 1), 0.0f);
}

TEST (InstantaneousEnergyProcessor, WeightBoundaries)
{
    const float surround = 1.4125375747680664f;
    struct Case { float azimuth, elevation, weight; };
    // Azimuths 60 and 120 belong to the surround range while 59.9 and 120.1 do not, and -90 counts
    // like 90. Elevation 30 is already outside, -29.9 still inside.
    for (const auto& c : { Case { 60.0f, 0.0f, surround }, Case { 120.0f, 0.0f, surround }, Case { -90.0f, 0.0f, surround },
                           Case { 90.0f, 30.0f, 1.0f }, Case { 90.0f, -29.9f, surround }, Case { 59.9f, 0.0f, 1.0f },
                           Case { 120.1f, 0.0f, 1.0f }, Case { 0.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.azimuth << " / " << c.elevation);
        EXPECT_EQ (InstantaneousEnergyProcessor::getChannelWeight (Position (c.azimuth, c.elevation)), c.weight);
    }
    EXPECT_EQ (InstantaneousEnergyProcessor::getChannelWeight ({}), 0.0f);
}

TEST (InstantaneousEnergyProcessor, RefusesWrongChannelsAndMissingLayout)
{
    InstantaneousEnergyProcessor processor ("energy");
    EXPECT_FALSE (processor.canPrepare ({}).isOk());

    ParameterMap parameters;
    parameters[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (SurroundChannelLayout::Stereo));
    processor.prepare (parameters, true);

    const auto mono = constantBlock (SurroundChannelLayout::Mono, { 1.0f }, 4);
    float energy = 0.0f;
    EXPECT_THROW (processor.processOrThrow (mono, energy), AlgorithmExceptions::CannotProcess);

    // The channel count matches here, so the missing samples are what is refused.
    const auto empty = constantBlock (SurroundChannelLayout::Stereo, { 1.0f, 1.0f }, 0);
    EXPECT_THROW (processor.processOrThrow (empty, energy), AlgorithmExceptions::CannotProcess);
}

} // namespace
