/*
 * Checks a store for the result of a hop: an energy and the memory after it, found again by the
 * hop's samples and the memory before it. A hop is remembered either in place, until its owner
 * releases it, or as a copy that no longer depends on the original samples.
 */
#include "dsp/metering/KWeightedHopShare.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace tulmar;
using tulmar::Metering::KWeightedHopShare;

// The pointers array holds addresses inside this object's own vectors, so a copied Hop would still
// point at the original's samples.
struct Hop
{
    std::vector<float> left, right;
    float* pointers[2];
    MultiChannel<Vector<float>> view;

    explicit Hop (float start)
    {
        for (int i = 0; i < 64; ++i)
        {
            left.push_back (start + (float) i);
            right.push_back (-start - (float) i);
        }
        // Taken only after the vectors are filled, since push_back can move their storage.
        pointers[0] = left.data();
        pointers[1] = right.data();
        view.referTo (MultiChannelLayout::getGenericLayout (2), 64, pointers, false);
    }
};

TEST (KWeightedHopShare, HopsRememberedInPlaceAreTakenUntilTheirOwnerReleasesThem)
{
    const std::vector<float> before { 1.0f, 2.0f }, after { 3.0f, 4.0f };
    // Both are 0, so the two owners differ only by address.
    const int owner = 0, other = 0;
    Hop first (1.0f), same (1.0f), another (2.0f);
    KWeightedHopShare share;

    share.rememberInPlace (first.view, before, 0.5f, after, &owner);
    float energy = 0.0f;
    std::vector<float> memory;
    EXPECT_FALSE (share.take (another.view, before, energy, memory));
    EXPECT_FALSE (share.take (same.view, { 1.0f, 2.5f }, energy, memory));
    // The hop named same has equal samples in other storage, so the match goes by value.
    ASSERT_TRUE (share.take (same.view, before, energy, memory));
    EXPECT_EQ (energy, 0.5f);
    EXPECT_EQ (memory, after);

    share.release (&other);
    EXPECT_TRUE (share.take (same.view, before, energy, memory)) << "another owner's release keeps it";
    share.release (&owner);
    EXPECT_FALSE (share.take (same.view, before, energy, memory)) << "released: its samples may have changed";
}

TEST (KWeightedHopShare, HopsRememberedAsCopiesOutliveTheirSamples)
{
    const std::vector<float> before { 1.0f }, after { 2.0f };
    const int owner = 0;
    Hop first (1.0f), same (1.0f);
    KWeightedHopShare share;

    share.rememberInPlace (first.view, before, 0.25f, after, &owner);
    share.remember (first.view, before, 0.5f, after); // replaces the one in place
    share.release (&owner);
    // The copy still holds 1 to 64 for the left channel, so same matches and the zeroed first does
    // not.
    first.left.assign (first.left.size(), 0.0f);

    float energy = 0.0f;
    std::vector<float> memory;
    ASSERT_TRUE (share.take (same.view, before, energy, memory));
    EXPECT_EQ (energy, 0.5f);
    EXPECT_FALSE (share.take (first.view, before, energy, memory));
}

} // namespace
