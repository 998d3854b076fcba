/*
 * Drives a channel router whose routing list holds one input index per output channel, with -1 for
 * silence. The first test prepares a fresh remapper for each routing and copies a window between
 * buffers at different offsets; the second hands it routings and blocks it must refuse. Both build
 * their parameters with one helper that packs the two layouts and the routing into a map, and a
 * remapper is prepared before it processes.
 */
#include "dsp/metering/ChannelRemapper.h"

#include <gtest/gtest.h>

#include "dsp/framework/SurroundChannelLayout.h"
#include "dsp/metering/MeteringKeys.h"

using namespace tulmar;
using tulmar::Metering::ChannelRemapper;

namespace
{

// The map holds references to the two layouts, not copies, so both must outlive whatever reads
// them from it. The routing is moved in and belongs to the map.
ParameterMap remapping (const MultiChannelLayout& in, const MultiChannelLayout& out, std::vector<int> routing)
{
    ParameterMap map;
    map[Metering::Keys::inputChannelLayout] = any (ReferenceWrapper<MultiChannelLayout const> (in));
    map[Metering::Keys::outputChannelLayout] = any (ReferenceWrapper<MultiChannelLayout const> (out));
    map[Metering::Keys::channelRouting] = any (std::move (routing));
    return map;
}

} // namespace

TEST (ChannelRemapper, RoutesCopiesAndSilences)
{
    struct Case
    {
        std::vector<int> routing;
        std::vector<float> expectedFirstSamples;   // per output channel
        bool passesInputThrough;
    };
    const Case cases[] = {
        { { 1, 0 }, { 2.0f, 1.0f }, false },
        { { 0, 0 }, { 1.0f, 1.0f }, false },
        { { -1, 1 }, { 0.0f, 2.0f }, false },
        { { 0, 1 }, { 1.0f, 2.0f }, true },
    };
    for (const auto& c : cases)
    {
        ChannelRemapper remapper ("r");
        EXPECT_FALSE (remapper.passesInputThrough()) << "unprepared";
        remapper.prepare (remapping (SurroundChannelLayout::Stereo, SurroundChannelLayout::Stereo, c.routing), true);
        EXPECT_EQ (remapper.passesInputThrough(), c.passesInputThrough);

        MultiChannel<Vector<float>> in (SurroundChannelLayout::Stereo, Specification<Vector<float>> (64));
        MultiChannel<Vector<float>> out (SurroundChannelLayout::Stereo, Specification<Vector<float>> (64));
        // Sample 10 is the first of the input window, and the values 1 and 2 tell which input
        // channel an output came from.
        in[0].data[10] = 1.0f;
        in[1].data[10] = 2.0f;
        out.fill (9.0f);

        // Sections with offsets on both sides: only the window is written.
        const auto inSection = in.getSection (10, 20);
        auto outSection = out.getSection (5, 20);
        remapper.processOrThrow (inSection, outSection);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The window starts at output sample 5, which takes input sample 10, and 6 takes the
            // zero at 11. Samples 4 and 25 border the 20 written ones, 5 to 24.
            EXPECT_EQ (out[ch].data[5], c.expectedFirstSamples[(size_t) ch]);
            EXPECT_EQ (out[ch].data[6], 0.0f);
            EXPECT_EQ (out[ch].data[4], 9.0f);
            EXPECT_EQ (out[ch].data[25], 9.0f);
        }
    }
}

TEST (ChannelRemapper, RefusesBadRoutingsAndBlocks)
{
    const auto& three = MultiChannelLayout::getGenericLayout (3);
    struct Case
    {
        std::vector<int> routing;
        const char* message;
    };
    // The first routing has three entries for two outputs and also indices beyond the input, so
    // its message shows that the length is checked first. With three inputs, valid entries run
    // from -1 to 2, which makes -2 and 3 the nearest bad ones.
    const Case cases[] = {
        { { 5, 7, 9 }, "Channel routing must contain one entry per output channel." },
        { { -2, 0 }, "Output channel routings contain invalid input channel indices." },
        { { 0, 3 }, "Output channel routings contain invalid input channel indices." },
    };
    for (const auto& c : cases)
    {
        ChannelRemapper remapper ("r");
        const auto result = remapper.canPrepare (remapping (three, SurroundChannelLayout::Stereo, c.routing));
        EXPECT_FALSE (result.isOk());
        EXPECT_EQ (result.getMessage(), std::string ("[ChannelRemapper] r: ") + c.message);
    }

    ChannelRemapper remapper ("r");
    EXPECT_FALSE (remapper.canPrepare (ParameterMap()).isOk());
    remapper.prepare (remapping (three, MultiChannelLayout::getGenericLayout (2), { 2, 0 }), true);
    MultiChannel<Vector<float>> in (three, Specification<Vector<float>> (1024));
    MultiChannel<Vector<float>> out (MultiChannelLayout::getGenericLayout (2), Specification<Vector<float>> (512));
    EXPECT_EQ (remapper.process (in, out).getMessage(), "Input and output must contain the same number of elements.");
    EXPECT_THROW (remapper.processOrThrow (in, out), AlgorithmExceptions::CannotProcess);

    // A generic layout asks only for the channel count.
    MultiChannel<Vector<float>> twoChannels (SurroundChannelLayout::Stereo, Specification<Vector<float>> (1024));
    auto section = twoChannels.getSection (0, 1024);
    EXPECT_TRUE (remapper.process (in, section).isOk());
}
