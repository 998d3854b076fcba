/*
 * Checks layouts, which name channels and may place speakers: predefined ones, copies, user-made
 * ones and generic ones shared by channel count. Two layouts are equal only when they are the same
 * object, so the tests compare addresses as well as names. Wrong indices, counts or list lengths
 * must throw InvalidArgument. The last test has threads ask for generic layouts at the same
 * moment.
 */
#include "dsp/framework/AlgorithmExceptions.h"
#include "dsp/framework/MultiChannelLayout.h"
#include "dsp/framework/SurroundChannelLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

using namespace tulmar;

TEST (ChannelLayout, PredefinedLayouts)
{
    EXPECT_EQ (MultiChannelLayout::Default.getName(), "empty");
    EXPECT_EQ (MultiChannelLayout::Default.getNumChannels(), 0);

    const auto& surround = SurroundChannelLayout::Surround_5_1;
    EXPECT_EQ (surround.getName(), "5.1");
    EXPECT_EQ (surround.getChannelName (2), "Center");
    EXPECT_EQ (surround.getChannelShortName (3), "LFE");
    // LFE has no position, so callers must check hasValue before they use value().
    EXPECT_FALSE (surround.getSpeakerPosition (3).hasValue());
    EXPECT_EQ (surround.getSpeakerPosition (4).value(), SurroundChannelLayout::SpeakerPosition (-110.0f, 0.0f));
    EXPECT_FALSE (surround.isUserDefined());
    EXPECT_FALSE (surround.isGeneric());
    EXPECT_EQ (SurroundChannelLayout::LCR.getChannelName (1), "Center");
    EXPECT_EQ (SurroundChannelLayout::Stereo.getSpeakerPosition (0).value().azimuth, -30.0f);

    // The nearest indices outside 0 to 5. FAIL is reached only if nothing is thrown, and the catch
    // is there to read the message.
    for (int bad : { -1, 6 })
    {
        try
        {
            surround.getChannelName (bad);
            FAIL();
        }
        catch (const AlgorithmExceptions::InvalidArgument& e)
        {
            EXPECT_NE (std::string (e.what()).find ("Invalid argument(s) given: invalid channelIndex"), std::string::npos);
        }
    }
    EXPECT_THROW (surround.getSpeakerPosition (6), AlgorithmExceptions::InvalidArgument);
}

TEST (ChannelLayout, IdentityNotContent)
{
    const SurroundChannelLayout copy (SurroundChannelLayout::Stereo);
    EXPECT_EQ (copy.getName(), "Stereo");
    // The copy has the same name but is another object, so a copied predefined layout no longer
    // equals the original.
    EXPECT_FALSE (copy == SurroundChannelLayout::Stereo);
    EXPECT_TRUE (copy != SurroundChannelLayout::Stereo);
    EXPECT_TRUE (SurroundChannelLayout::Stereo == SurroundChannelLayout::Stereo);

    SurroundChannelLayout assigned (SurroundChannelLayout::Mono);
    auto& self = assigned;
    assigned = self;
    EXPECT_EQ (assigned.getChannelName (0), "Center");
    assigned = SurroundChannelLayout::Stereo;
    EXPECT_EQ (assigned.getNumChannels(), 2);
    EXPECT_EQ (assigned.getSpeakerPosition (1).value().azimuth, 30.0f);

    const SurroundChannelLayout user ("Mine", { { "A", "a" } }, { optional<SurroundChannelLayout::SpeakerPosition>() });
    EXPECT_TRUE (user.isUserDefined());
    // One position per channel is required, so getSpeakerPosition never reads past the list.
    EXPECT_THROW (SurroundChannelLayout ("Bad", { { "A", "a" }, { "B", "b" } }, {}), AlgorithmExceptions::InvalidArgument);
}

TEST (ChannelLayout, GenericLayouts)
{
    const auto& two = MultiChannelLayout::getGenericLayout (2);
    // Since equality goes by object, two users of the same count compare equal only because they
    // are handed one instance.
    EXPECT_EQ (&two, &MultiChannelLayout::getGenericLayout (2));
    EXPECT_EQ (two.getName(), "2-channel");
    EXPECT_TRUE (two.isGeneric());
    EXPECT_EQ (two.getChannelName (0), "Channel 1");
    EXPECT_EQ (two.getChannelShortName (1), "2");
    EXPECT_EQ (MultiChannelLayout::getGenericLayout (1).getName(), "1-channel");
    EXPECT_EQ (&MultiChannelLayout::getGenericLayout (100), &MultiChannelLayout::getGenericLayout (100));

    EXPECT_THROW (MultiChannelLayout (0), AlgorithmExceptions::InvalidArgument);
    EXPECT_THROW (MultiChannelLayout::getGenericLayout (0), AlgorithmExceptions::InvalidArgument);
    // 2147483648 fits an unsigned int but not an int. The cast comes first so that the addition is
    // unsigned and does not overflow.
    EXPECT_THROW (MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (INT_MAX) + 1u), AlgorithmExceptions::InvalidArgument);

    const MultiChannelLayout six (6);
    // A layout built directly is not the shared one for its count, although the names match.
    EXPECT_NE (&six, &MultiChannelLayout::getGenericLayout (6));
    EXPECT_EQ (six.getName(), "6-channel");
}

TEST (ChannelLayout, GenericTableIsSafeWhenInstancesStartAtOnce)
{
    // Several threads ask for the same new counts at the same moment; all must get one object.
    constexpr int numThreads = 8;
    constexpr unsigned int firstCount = 200; // beyond the lock-free cache as well as inside it below
    std::vector<std::vector<const MultiChannelLayout*>> seen (numThreads);
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it. Each thread appends to its own list in
    // seen, which needs no lock as the outer vector keeps its size.
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            while (! go.load())
                std::this_thread::yield();
            for (unsigned int n = 1; n < 80; ++n)
            {
                seen[(std::size_t) t].push_back (&MultiChannelLayout::getGenericLayout (n + 30));
                seen[(std::size_t) t].push_back (&MultiChannelLayout::getGenericLayout (n + firstCount));
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();

    // The lists hold addresses in request order (counts 31, 201, 32, 202, ...), so equal lists
    // mean one object per count. Joining first makes them complete.
    for (int t = 1; t < numThreads; ++t)
        EXPECT_EQ (seen[(std::size_t) t], seen[0]);
}
