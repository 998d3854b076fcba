/*
 * Checks a wrapper that hands channel i of a multichannel block to the i-th mono algorithm it was
 * given. Two small algorithms drive it: one reduces a block to its peak and can restrict its block
 * size or report a latency, the other doubles samples. The usual path is setAlgorithms, then
 * prepare with a channel layout in the parameter map, then process; several tests stop earlier to
 * see what a half-configured wrapper refuses. Constructions and destructions of the peak algorithm
 * are counted, which shows who deletes it.
 */
#include "dsp/framework/MultiMonoAlgorithmWrapper.h"
#include "dsp/framework/SurroundChannelLayout.h"

#include <gtest/gtest.h>

using namespace tulmar;

namespace
{
// Up by one in Peak's constructor and down by one in its destructor. Tests compare it with a value
// taken at their start, not with zero, so they don't depend on what ran before.
int liveMonoAlgorithms = 0;

/** Writes the peak of its block; accepts the sample counts it is given; reports a latency. */
class Peak : public Algorithm<Vector<float>, float>, public AlgorithmExtensions::IntroducesLatency
{
public:
    // Both arguments have defaults, so new Peak (512) fixes the block size, new Peak ({}, 24) sets
    // just the latency, and new Peak() leaves both at their defaults.
    explicit Peak (NumElementsSpecification accepted = {}, int latencyInSamples = 0)
        : Algorithm ("Peak", ""), accepted (accepted), latency (latencyInSamples)
    {
        ++liveMonoAlgorithms;
    }
    ~Peak() override { --liveMonoAlgorithms; }

    Specification<Vector<float>> getInputSpecification() const override { return accepted; }
    int getLatency() const override { return latency; }

protected:
    void doProcess (const Vector<float>& input, float& output) override
    {
        // Starts from zero on every call, so nothing carries over from the previous block and an
        // empty block gives 0.
        output = 0.0f;
        for (float s : input)
            output = std::max (output, std::abs (s));
    }

private:
    NumElementsSpecification accepted;
    int latency;
};

/** Doubles its block (no latency interface). */
class Doubler : public Algorithm<Vector<float>, Vector<float>>
{
public:
    Doubler() : Algorithm ("Doubler", "") {}

protected:
    void doProcess (const Vector<float>& input, Vector<float>& output) override
    {
        // Writes into the output as it stands and doesn't size it: the caller must supply at least
        // input.size() elements.
        for (int i = 0; i < input.size(); ++i)
            output[i] = 2.0f * input[i];
    }
};

using PeakWrapper = MultiMonoAlgorithmWrapper<Vector<float>, float>;

// The map refers to the layout instead of copying it, so the layout must outlive the map and
// whatever is prepared from it.
ParameterMap mapWithLayout (const MultiChannelLayout& layout)
{
    ParameterMap map;
    map[Keys::channelLayout] = ReferenceWrapper<MultiChannelLayout const> (layout);
    return map;
}
} // namespace

TEST (MultiMonoAlgorithmWrapper, SpecificationsFollowTheLayout)
{
    PeakWrapper wrapper ("w");
    wrapper.setAlgorithms ({ new Peak(), new Peak() }, true);
    // getName gives the class name; the instance name "w" appears separately, after the bracketed
    // class name, in error messages.
    EXPECT_EQ (wrapper.getName(), "MultiMonoAlgorithmWrapper");

    wrapper.prepare (mapWithLayout (MultiChannelLayout::getGenericLayout (2)), false);
    auto spec = wrapper.getInputSpecification();
    // A generic layout fixes the channel count but leaves the layout itself open, so a caller
    // can't read a speaker arrangement from it.
    EXPECT_EQ (spec.numChannels.getFixedValue(), 2);
    EXPECT_FALSE (spec.channelLayout.hasValue());

    wrapper.unprepare();
    wrapper.prepare (mapWithLayout (SurroundChannelLayout::Stereo), false);
    spec = wrapper.getInputSpecification();
    // Compares addresses: the specification has to refer to the very Stereo object that went in
    // through the map, not to an equal copy.
    EXPECT_EQ (&spec.channelLayout.value(), &SurroundChannelLayout::Stereo);
}

TEST (MultiMonoAlgorithmWrapper, MonoSpecificationsIntersect)
{
    // Accepts a range of sizes. Intersected with a fixed 512 it leaves 512, the one size both
    // algorithms take. No prepare call is needed to ask for this.
    NumElementsSpecification upTo1024 (0, 1024);
    PeakWrapper compatible ("c");
    compatible.setAlgorithms ({ new Peak (512), new Peak (upTo1024) }, true);
    EXPECT_EQ (compatible.getInputSpecification().elementSpecification.getFixedValue(), 512);
    EXPECT_TRUE (compatible.getOutputSpecification().elementSpecification.isCompatible ({}).isOk());

    PeakWrapper incompatible ("i");
    incompatible.setAlgorithms ({ new Peak (512), new Peak (256) }, true);
    // Caught by hand because the message text is checked too. FAIL() keeps the test from passing
    // if nothing is thrown. No size is both 512 and 256, so the intersection is empty.
    try
    {
        incompatible.getInputSpecification();
        FAIL();
    }
    catch (const AlgorithmExceptions::InvalidState& e)
    {
        EXPECT_NE (std::string (e.what()).find ("all algorithms must have compatible input specifications"), std::string::npos);
    }
    EXPECT_THROW (incompatible.getMaxInputSpecification(), AlgorithmExceptions::InvalidState);

    PeakWrapper single ("s"); // one algorithm: no compatibility loop
    single.setAlgorithms ({ new Peak (512) }, true);
    EXPECT_EQ (single.getInputSpecification().elementSpecification.getFixedValue(), 512);

    PeakWrapper empty ("e");
    // Asking an empty wrapper is a state error, whereas handing it an empty list is an argument
    // error; the two exception types keep these cases apart.
    EXPECT_THROW (empty.getInputSpecification(), AlgorithmExceptions::InvalidState);
    EXPECT_THROW (empty.getLatency(), AlgorithmExceptions::InvalidState);
    EXPECT_THROW (empty.setAlgorithms ({}, true), AlgorithmExceptions::InvalidArgument);
}

TEST (MultiMonoAlgorithmWrapper, PreparationChecks)
{
    PeakWrapper empty ("e");
    // The layout supplied here is valid, so the missing algorithms are the sole reason for the
    // refusal.
    EXPECT_EQ (empty.canPrepare (mapWithLayout (SurroundChannelLayout::Stereo)).getMessage(),
               "[MultiMonoAlgorithmWrapper] e: no algorithm was set");

    PeakWrapper wrapper ("w");
    wrapper.setAlgorithms ({ new Peak(), new Peak() }, true);
    EXPECT_EQ (wrapper.canPrepare ({}).getMessage(), "[MultiMonoAlgorithmWrapper] w: Missing required parameter: channelLayout");

    ParameterMap wrongType;
    // An int under the right key is reported as missing, not as a wrong type: the lookup passes
    // over values that aren't layout references.
    wrongType[Keys::channelLayout] = 2;
    EXPECT_EQ (wrapper.canPrepare (wrongType).getMessage(), "[MultiMonoAlgorithmWrapper] w: Missing required parameter: channelLayout");

    // 5.1 has six channels but two algorithms were set; the counts must match exactly.
    EXPECT_EQ (wrapper.canPrepare (mapWithLayout (SurroundChannelLayout::Surround_5_1)).getMessage(),
               "[MultiMonoAlgorithmWrapper] w: invalid number of channels: 6; expected: 2");

    // The instance-qualified key wins.
    auto map = mapWithLayout (SurroundChannelLayout::Surround_5_1);
    // The plain key still holds the six-channel layout, which would be refused as above. Success
    // therefore proves that the stereo layout under "w::" was the one used.
    map["w::channelLayout"] = ReferenceWrapper<MultiChannelLayout const> (SurroundChannelLayout::Stereo);
    EXPECT_TRUE (wrapper.canPrepare (map).isOk());
}

TEST (MultiMonoAlgorithmWrapper, ProcessesEveryChannelThroughItsAlgorithm)
{
    PeakWrapper wrapper ("w");
    wrapper.setAlgorithms ({ new Peak(), new Peak() }, true);
    wrapper.prepare (mapWithLayout (SurroundChannelLayout::Stereo), true);

    MultiChannel<Vector<float>> block (SurroundChannelLayout::Stereo, 8);
    // A negative sample in one channel and a positive one in the other, at different positions:
    // the result shows that the magnitude is taken and that the channels aren't swapped or mixed.
    block[0][3] = -0.5f;
    block[1][7] = 0.25f;
    MultiChannel<float> peaks;
    // The output gets its layout before processing, since the wrapper checks buffers and fills
    // what is there.
    peaks.setChannelLayout (SurroundChannelLayout::Stereo, 0.0f);
    wrapper.processOrThrow (block, peaks);
    EXPECT_EQ (peaks[0], 0.5f);
    EXPECT_EQ (peaks[1], 0.25f);

    MultiChannel<Vector<float>> wrongBlock (MultiChannelLayout::getGenericLayout (3), 8);
    // process reports a mismatch in its result; processOrThrow turns the same mismatch into
    // CannotProcess. The rfind call with position 0 tests that the message begins with this text.
    const auto r = wrapper.process (wrongBlock, peaks);
    EXPECT_FALSE (r.isOk());
    EXPECT_EQ (r.getMessage().rfind ("invalid input buffer: actual channel layout: 3-channel", 0), 0u);
    EXPECT_THROW (wrapper.processOrThrow (wrongBlock, peaks), AlgorithmExceptions::CannotProcess);

    MultiMonoAlgorithmWrapper<Vector<float>, Vector<float>> doubler ("d");
    doubler.setAlgorithms ({ new Doubler(), new Doubler() }, true);
    doubler.prepare (mapWithLayout (MultiChannelLayout::getGenericLayout (2)), false);
    MultiChannel<Vector<float>> input (MultiChannelLayout::getGenericLayout (2), 4);
    MultiChannel<Vector<float>> output (MultiChannelLayout::getGenericLayout (2), 4);
    input.fill (1.5f);
    doubler.processOrThrow (input, output);
    // Last sample of the last channel: 2 x 1.5 = 3.
    EXPECT_EQ (output[1][3], 3.0f);
    // Doubler has no latency interface, and its wrapper then counts as having no delay.
    EXPECT_EQ (AlgorithmExtensions::getLatency (&doubler), 0);
}

TEST (MultiMonoAlgorithmWrapper, UnpreparedWrapperRefusesMoreChannelsThanAlgorithms)
{
    PeakWrapper wrapper ("w");
    // These live on the stack, so ownership must stay here: passing true would make the wrapper
    // delete objects that weren't created with new.
    Peak a, b;
    wrapper.setAlgorithms ({ &a, &b }, false);
    MultiChannel<Vector<float>> block (MultiChannelLayout::getGenericLayout (3), 8);
    MultiChannel<float> peaks;
    peaks.setChannelLayout (MultiChannelLayout::getGenericLayout (3), 0.0f);
    // Without prepare no layout has been compared with the algorithm count, so process itself has
    // to catch the third channel, which has no algorithm to run it.
    const auto r = wrapper.process (block, peaks);
    EXPECT_FALSE (r.isOk());
    EXPECT_NE (r.getMessage().find ("invalid number of channels: 3; expected: 2"), std::string::npos);
}

TEST (MultiMonoAlgorithmWrapper, SharedAndOwnedAlgorithms)
{
    const int before = liveMonoAlgorithms;
    {
        PeakWrapper wrapper ("w");
        auto* shared = new Peak();
        // The same pointer serves both channels: two channel entries, but one child, because
        // ownership is kept per object and not per channel.
        wrapper.setAlgorithms ({ shared, shared }, true);
        EXPECT_EQ (wrapper.getChildren().size(), 1u);
        EXPECT_EQ (wrapper.getChannelAlgorithms().size(), 2u);

        auto* first = new Peak();
        auto* second = new Peak();
        wrapper.setAlgorithms ({ first, second }, true); // deletes the shared one once
        // Had the shared one survived, the count would be before + 3.
        EXPECT_EQ (liveMonoAlgorithms, before + 2);
        // Each new child goes to the front.
        EXPECT_EQ (wrapper.getChildren().front(), second);
    }
    // Leaving the scope destroyed the wrapper and with it the two algorithms it owned.
    EXPECT_EQ (liveMonoAlgorithms, before);

    Peak kept;
    {
        PeakWrapper borrowing ("b");
        borrowing.setAlgorithms ({ &kept }, false);
    }
    // The extra one is kept itself: the borrowing wrapper is gone and has left it alive.
    EXPECT_EQ (liveMonoAlgorithms, before + 1);
}

TEST (MultiMonoAlgorithmWrapper, CommonLatency)
{
    PeakWrapper wrapper ("w");
    wrapper.setAlgorithms ({ new Peak ({}, 24), new Peak ({}, 24) }, true);
    // One number can describe the wrapper because both channels agree on it.
    EXPECT_EQ (wrapper.getLatency(), 24);
    EXPECT_EQ (AlgorithmExtensions::getLatency (&wrapper), 24);
    EXPECT_EQ (AlgorithmExtensions::getLatency (nullptr), 0);

    wrapper.setAlgorithms ({ new Peak ({}, 24), new Peak ({}, 12) }, true);
    // Channels delayed by 24 and 12 samples have no common latency. The wrapper throws and doesn't
    // pick the larger.
    EXPECT_THROW (wrapper.getLatency(), AlgorithmExceptions::InvalidState);
}
