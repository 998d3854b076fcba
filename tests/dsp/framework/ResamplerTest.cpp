/*
 * Checks the block-size bookkeeping of a streaming sample-rate converter and of its multichannel
 * form. One side of the converter has a fixed block size and the other side's size follows from
 * the rate ratio, the interpolator length and the history so far. Callers therefore have to read
 * the specifications again before each block. Runtime parameters change sizes between blocks,
 * while offset and prefill are accepted only between a reset and the first processed block.
 */
#include "dsp/framework/MultiChannelResampler.h"
#include "dsp/framework/Resampler.h"

#include <gtest/gtest.h>

#include "dsp/framework/Keys.h"
#include "support/Signals.h"

using namespace tulmar;
using tulmar::Resample::MultiChannelResampler;
using tulmar::Resample::Resampler;

namespace
{

// The types stored here matter as much as the values: rates are float, sizes and length int, the
// mode bool. An any holding another numeric type isn't converted.
ParameterMap resamplerParameters (float inRate, float outRate, bool fixedInput, int maxFixed, int length = 16)
{
    ParameterMap map;
    map[Keys::inputSampleRate] = any (inRate);
    map[Keys::outputSampleRate] = any (outRate);
    map[Keys::useFixedInputBlockSize] = any (fixedInput);
    map[Keys::maxFixedBlockSize] = any (maxFixed);
    map[Keys::interpolatorLength] = any (length);
    return map;
}

int fixedSize (const Specification<Vector<float>>& s)
{
    return s.getFixedValue();
}

} // namespace

TEST (Resampler, FixedInputSpecifications)
{
    Resampler r ("r");
    r.prepare (resamplerParameters (48000.0f, 16000.0f, true, 512), true);
    EXPECT_EQ (fixedSize (r.getMaxInputSpecification()), 512);
    EXPECT_EQ (fixedSize (r.getInputSpecification()), 512);
    // The largest output any call may ask for, so a buffer of this size serves the whole stream,
    // although single calls want less.
    EXPECT_EQ (fixedSize (r.getMaxOutputSpecification()), 172);
    // First call: 512 minus the look-ahead of 3 x 17 + 1 = 52 frames, a third of that rounded up.
    EXPECT_EQ (fixedSize (r.getOutputSpecification()), 154);

    Vector<float> in (512), out (172);
    // A view of the first 154 samples of the larger buffer. The output must have exactly the size
    // the specification names.
    Vector<float>::Section outSection (154, out.data);
    r.processOrThrow (in, outSection);
    // Later blocks no longer lose frames to the look-ahead: 512 / 3 = 170.67, so the size settles
    // around 171.
    EXPECT_EQ (fixedSize (r.getOutputSpecification()), 171);

    // A block that does not match the specification is refused.
    Vector<float>::Section shortIn (511, in.data);
    EXPECT_THROW (r.processOrThrow (shortIn, outSection), AlgorithmExceptions::CannotProcess);
}

TEST (Resampler, NonFixedInputSpecifications)
{
    Resampler r ("r");
    // With the mode off, 160 limits the output block, and the input size is the one that varies.
    r.prepare (resamplerParameters (48000.0f, 16000.0f, false, 160), true);
    EXPECT_EQ (fixedSize (r.getMaxOutputSpecification()), 160);
    // 160 outputs at ratio 3 need 480 input frames, plus the look-ahead of 52, which makes 532.
    EXPECT_EQ (fixedSize (r.getMaxInputSpecification()), 532);
    EXPECT_EQ (fixedSize (r.getInputSpecification()), 532);
    EXPECT_EQ (r.getAuxOutputValue (Resampler::AuxOutputs::numberOfPrefillSamples), 52);

    // "desiredNonFixedBlockSize" is the wanted input size: the output block follows from it.
    EXPECT_TRUE (r.setRuntimeParameter (Keys::desiredNonFixedBlockSize, any (300)).isOk());
    // (300 - 52) / 3 = 82.67, rounded up to 83.
    EXPECT_EQ (fixedSize (r.getOutputSpecification()), 83);

    // One above the maximum input of 532. The refusal changes nothing: the output size stays at
    // 83.
    const auto refused = r.setRuntimeParameter (Keys::desiredNonFixedBlockSize, any (533));
    EXPECT_EQ (refused.getMessage(), "desiredNonFixedBlockSize is greater than the maximum input block size");
    EXPECT_EQ (fixedSize (r.getOutputSpecification()), 83);
}

TEST (Resampler, FixedBlockSizeChanges)
{
    Resampler r ("r");
    r.prepare (resamplerParameters (44100.0f, 16000.0f, true, 1024), true);
    const auto refused = r.setRuntimeParameter (Keys::fixedBlockSize, any (1025));
    EXPECT_EQ (refused.getMessage(), "fixedBlockSize is greater than the specified maxFixedBlockSize");
    // The refused 1025 left the earlier size in force.
    EXPECT_EQ (fixedSize (r.getInputSpecification()), 1024);

    EXPECT_TRUE (r.setRuntimeParameter (Keys::fixedBlockSize, any (1000)).isOk());
    EXPECT_EQ (fixedSize (r.getInputSpecification()), 1000);

    // In fixed-input mode "desiredNonFixedBlockSize" asks for an output size: the input block
    // becomes ceil (look-ahead 2.75625 x 17 + 1 + 100 x 2.75625), which yields at least 100.
    EXPECT_TRUE (r.setRuntimeParameter (Keys::desiredNonFixedBlockSize, any (100)).isOk());
    EXPECT_EQ (fixedSize (r.getInputSpecification()), 324);
    // The look-ahead is 47.86 frames, so (324 - 47.86) / 2.75625 = 100.2, rounded up to 101: at
    // least the 100 asked for.
    EXPECT_EQ (fixedSize (r.getOutputSpecification()), 101);
    // 1024 input frames yield about 372 outputs at this ratio, so 400 can't be reached.
    EXPECT_EQ (r.setRuntimeParameter (Keys::desiredNonFixedBlockSize, any (400)).getMessage(),
               "desiredNonFixedBlockSize is greater than the maximum output block size");

    // A wrong value type throws, whereas an unknown parameter name comes back as a failed result.
    // Callers have to expect both.
    EXPECT_THROW (r.setRuntimeParameter (Keys::fixedBlockSize, any (1000.0f)), bad_any_cast);
    EXPECT_FALSE (r.setRuntimeParameter ("somethingElse", any (1)).isOk());
}

TEST (Resampler, OffsetAndPrefillOnlyRightAfterReset)
{
    Resampler r ("r");
    r.prepare (resamplerParameters (48000.0f, 16000.0f, true, 480, 3), true);
    const int prefill = r.getAuxOutputValue (Resampler::AuxOutputs::numberOfPrefillSamples);
    // The look-ahead formula with length 3: 3 x (3 + 1) + 1 = 13.
    EXPECT_EQ (prefill, 13);

    // The prefill must have exactly the reported length; one sample more is refused. That refusal
    // doesn't use up the just-reset state, and neither does setting the offset, as the next two
    // calls succeed.
    Vector<float> wrong (prefill + 1), right (prefill);
    EXPECT_EQ (r.setRuntimeParameter (Keys::prefillSamples, any (ReferenceWrapper<Vector<float> const> (wrong))).getMessage(),
               "Number of samples must be the same as returned by Resampler::AuxOutputs::numberOfPrefillSamples");
    EXPECT_TRUE (r.setRuntimeParameter (Keys::fractionalInputBlockOffset, any (0.25f)).isOk());
    EXPECT_TRUE (r.setRuntimeParameter (Keys::prefillSamples, any (ReferenceWrapper<Vector<float> const> (right))).isOk());

    Vector<float> in (480), out (200);
    // Read after offset and prefill are set, so that the size belongs to the state the block is
    // processed in.
    Vector<float>::Section outSection (fixedSize (r.getOutputSpecification()), out.data);
    r.processOrThrow (in, outSection);
    // One processed block is enough to close the window for both parameters, even with a valid
    // value and length.
    EXPECT_EQ (r.setRuntimeParameter (Keys::fractionalInputBlockOffset, any (0.5f)).getMessage(),
               "fractionalInputBlockOffset can only be set when instance was just reset");
    EXPECT_EQ (r.setRuntimeParameter (Keys::prefillSamples, any (ReferenceWrapper<Vector<float> const> (right))).getMessage(),
               "prefillSamples can only be set when instance was just reset");

    // A reset opens it again, without another prepare.
    r.reset();
    EXPECT_TRUE (r.setRuntimeParameter (Keys::fractionalInputBlockOffset, any (0.5f)).isOk());
}

TEST (Resampler, PreparationChecksParameters)
{
    Resampler r ("r");
    auto map = resamplerParameters (48000.0f, 16000.0f, true, 512);
    // An interpolator length of 121 is refused by the parameter check, which prepare reports as
    // CannotPrepare.
    map[Keys::interpolatorLength] = any (121);
    EXPECT_THROW (r.prepare (map, true), AlgorithmExceptions::CannotPrepare);
    map.erase (Keys::inputSampleRate);
    EXPECT_FALSE (r.canPrepare (map).isOk());

    // The converter's history reserve holds ratios up to 1000.
    EXPECT_THROW (r.prepare (resamplerParameters (2.0e7f, 16000.0f, true, 512), true),
                  AlgorithmExceptions::InvalidParameterValue);
    // A failed prepare must not leave the instance looking ready.
    EXPECT_FALSE (r.isPrepared());
}

TEST (MultiChannelResampler, ChannelsRunInLockstep)
{
    MultiChannelResampler m ("m");
    auto map = resamplerParameters (44100.0f, 16000.0f, true, 1000, 3);
    // The channel count is the one parameter needed beyond those of the mono resampler.
    map[Keys::numChannels] = any (2);
    m.prepare (map, true);
    // 2.75625 x (3 + 1) + 1 = 12.025, reported as 12 whole samples.
    EXPECT_EQ (m.getAuxOutputValue (Resampler::AuxOutputs::numberOfPrefillSamples), 12);
    EXPECT_EQ (m.getInputSpecification().numChannels.getFixedValue(), 2);

    // Above the limit: one failed result with each channel's message.
    EXPECT_EQ (m.setRuntimeParameter (Keys::fixedBlockSize, any (1001)).getMessage(),
               "fixedBlockSize is greater than the specified maxFixedBlockSize; "
               "fixedBlockSize is greater than the specified maxFixedBlockSize");

    // Channel 1 carries a tone, channel 0 silence; a mono resampler on the tone gives the same.
    Resampler mono ("mono");
    // Same parameters as the multichannel instance, so both go through the same sequence of block
    // sizes.
    mono.prepare (resamplerParameters (44100.0f, 16000.0f, true, 1000, 3), true);
    const auto tone = orvala::test::sine (44100.0, 0.5, 440.0, -6.0);
    MultiChannel<Vector<float>> in (MultiChannelLayout::getGenericLayout (2), Specification<Vector<float>> (1000));
    // 1000 / 2.75625 is about 363, so 400 leaves room for the largest output block.
    MultiChannel<Vector<float>> out (MultiChannelLayout::getGenericLayout (2), Specification<Vector<float>> (400));
    Vector<float> monoOut (400);
    for (int block = 0; block < 20; ++block)
    {
        // The tone must hold at least 20 x 1000 samples. Channel 0 is never written and keeps its
        // initial silence.
        std::copy (tone.begin() + block * 1000, tone.begin() + (block + 1) * 1000, in[1].data);
        // With a fractional ratio the output size can change from block to block, so it is asked
        // for every time. One number covers both channels because they advance together.
        const int n = m.getOutputSpecification().elementSpecification.getFixedValue();
        ASSERT_EQ (n, mono.getOutputSpecification().getFixedValue());
        auto outSection = out.getSection (0, n);
        m.processOrThrow (in, outSection);
        Vector<float>::Section monoSection (n, monoOut.data);
        mono.processOrThrow (in[1], monoSection);
        for (int i = 0; i < n; ++i)
        {
            // Exact equality, not a tolerance: a channel must compute just what a mono resampler
            // does, and nothing may leak into the silent one.
            ASSERT_EQ (out[1][i], monoOut[i]);
            ASSERT_EQ (out[0][i], 0.0f);
        }
    }
}
