/*
 * Feeds known tones, silence, damaged samples and damaged saved states to a gated loudness meter
 * and checks what it reports. Each test builds a parameter map, prepares a meter with it and
 * pushes whole hops through Feeder. Results are then read from the meter's hop and block lists,
 * its histogram and its auxiliary outputs. Tests that compare two meters prepare both alike and
 * demand exactly equal values, while tests against a nominal level allow a tolerance.
 */
#include "dsp/metering/TimeAlignedLoudnessMeter.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;
namespace MK = tulmar::Metering::Keys;

// At the 48 kHz set in meterParameters a hop lasts 100 ms, so the default of four hops makes a 400
// ms block, and a new block can end with each hop.
constexpr unsigned int hopSize = 4800;

// The defaults suit most tests, which therefore pass only a layout; the gate tests override the
// last two arguments. The layout goes into the map as a reference wrapper, so pass one that
// outlives the map, as the static layouts do.
ParameterMap meterParameters (const SurroundChannelLayout& layout, unsigned int numHops = 4, float absoluteGate = -70.0f,
                              float relativeGate = -10.0f)
{
    ParameterMap p;
    p[tulmar::Keys::sampleRate] = any (48000.0f);
    p[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (layout));
    p[MK::hopSize] = any (hopSize);
    p[MK::numHopsPerBlock] = any (numHops);
    p[MK::absoluteGatingThresholdInLUFS] = any (absoluteGate);
    p[MK::relativeGatingThresholdInLU] = any (relativeGate);
    return p;
}

/** Feeds consecutive hops of a signal (the same on every channel unless `channels` is given). */
struct Feeder
{
    TimeAlignedLoudnessMeter& meter;
    const SurroundChannelLayout& layout;

    // Takes one vector per channel, or fewer: the index wraps around, so a single vector is
    // repeated on each channel of the layout. The outer vector must not be empty, and each source
    // needs at least hopSize samples, because exactly that many are copied without a length check.
    void hop (const std::vector<std::vector<float>>& channels)
    {
        MultiChannel<Vector<float>> block (layout, Specification<Vector<float>> ((int) hopSize));
        for (int c = 0; c < layout.getNumChannels(); ++c)
        {
            auto channel = block[c];
            const auto& source = channels[(std::size_t) c % channels.size()];
            std::copy (source.begin(), source.begin() + hopSize, channel.begin());
        }
        NoInputOrOutput_t none;
        meter.processOrThrow (block, none);
    }

    // Cuts the signal into whole hops and drops a remainder shorter than a hop: 12000 samples give
    // two hops and leave 2400 unused. The meter keeps its position between calls, so a second call
    // continues right after the first unless the test sets another time index.
    void signal (const std::vector<float>& samples)
    {
        for (std::size_t start = 0; start + hopSize <= samples.size(); start += hopSize)
            hop ({ std::vector<float> (samples.begin() + (long) start, samples.begin() + (long) (start + hopSize)) });
    }
};

float latest (TimeAlignedLoudnessMeter& m) { return m.getAuxOutputValue (TimeAlignedLoudnessMeter::getLatestLoudnessOutput()); }

// Counting from bin 0 takes in the whole histogram, including blocks below the absolute gate,
// which land in bin 0. The result is therefore the number of blocks measured, not the number that
// pass the gate.
int totalCount (const TimeAlignedLoudnessMeter& m) { return m.getHistogram().getCountFrom (0); }

// Keeps the order of the block list but drops the time indices, so position i is the block's own
// index only while the list starts at 0 and has no gap.
std::vector<float> blockValues (const TimeAlignedLoudnessMeter& m)
{
    std::vector<float> out;
    for (const auto& e : m.getBlockLoudnessList())
        out.push_back (e.value);
    return out;
}

TEST (TimeAlignedLoudnessMeter, FirstBlockNeedsNumHopsPerBlockHops)
{
    TimeAlignedLoudnessMeter meter ("m");
    meter.prepare (meterParameters (SurroundChannelLayout::Stereo), true);
    Feeder feed { meter, SurroundChannelLayout::Stereo };
    // 0.4 s are 19200 samples, exactly four hops, so the last hop below can run to the end of the
    // tone.
    const auto tone = orvala::test::sine (48000.0, 0.4, 1000.0, -23.0);

    // Three hops are one short of a block, so both outputs must refuse with a message, each with
    // its own wording, and the list must stay empty.
    for (int i = 0; i < 3; ++i)
        feed.hop ({ std::vector<float> (tone.begin() + i * (int) hopSize, tone.begin() + (i + 1) * (int) hopSize) });

    EXPECT_EQ (meter.checkAuxOutput (TimeAlignedLoudnessMeter::getLatestLoudnessOutput()).getMessage(),
               "Not enough data to compute a full loudness block before the latest input hop.");
    EXPECT_EQ (meter.checkAuxOutput (TimeAlignedLoudnessMeter::getMaxLoudnessOutput()).getMessage(),
               "Not enough data to compute a full loudness block.");
    EXPECT_TRUE (meter.getBlockLoudnessList().empty());

    feed.hop ({ std::vector<float> (tone.begin() + 3 * (int) hopSize, tone.end()) });
    ASSERT_EQ (meter.getBlockLoudnessList().size(), 1u);
    // A block carries the index of its first hop, not of the hop that completed it: hops 0 to 3
    // give block 0.
    EXPECT_EQ (meter.getBlockLoudnessList().begin()->timeIndex, 0);
    // With a single block the latest and the largest loudness are the same number, so exact
    // equality is right here.
    EXPECT_EQ (latest (meter), meter.getAuxOutputValue (TimeAlignedLoudnessMeter::getMaxLoudnessOutput()));
}

TEST (TimeAlignedLoudnessMeter, ReferenceTonesOfTheStandard)
{
    // A 0 dBFS 997 Hz sine: -3.01 LUFS in one channel of a stereo pair, 0 LUFS in both.
    const auto tone = orvala::test::sine (48000.0, 2.0, 997.0, 0.0);
    const std::vector<float> silence (tone.size(), 0.0f);

    for (const bool both : { false, true })
    {
        TimeAlignedLoudnessMeter meter ("m");
        meter.prepare (meterParameters (SurroundChannelLayout::Stereo), true);
        Feeder feed { meter, SurroundChannelLayout::Stereo };
        // The tone gives 20 hops, so the block checked at the end covers hops 16 to 19, long after
        // the onset of the tone has passed through the filters.
        for (std::size_t start = 0; start + hopSize <= tone.size(); start += hopSize)
        {
            std::vector<float> hop (tone.begin() + (long) start, tone.begin() + (long) (start + hopSize));
            feed.hop ({ hop, both ? hop : std::vector<float> (hopSize, 0.0f) });
        }
        EXPECT_NEAR (latest (meter), both ? 0.0f : -3.01f, 0.02f);
    }
}

TEST (TimeAlignedLoudnessMeter, GateSumAndParameterChecks)
{
    // The two gates may add up to 0 at most: -70 + 70 is accepted, -70 + 71 = 1 is refused. An
    // absolute gate of 1 is refused even though its sum with -10 is only -9, so it has a limit of
    // its own. A gate that is not a number must be refused too.
    struct Case { float absolute, relative; bool ok; };
    for (const auto& c : { Case { -70.0f, -10.0f, true }, Case { -70.0f, 70.0f, true }, Case { -70.0f, 71.0f, false },
                           Case { 1.0f, -10.0f, false }, Case { -70.0f, std::nanf (""), false } })
    {
        TimeAlignedLoudnessMeter meter ("m");
        // canPrepare hands back a result instead of throwing, which lets the loop read the message
        // of a refused case.
        const auto result = meter.canPrepare (meterParameters (SurroundChannelLayout::Stereo, 4, c.absolute, c.relative));
        EXPECT_EQ (result.isOk(), c.ok) << c.absolute << " " << c.relative << ": " << result.getMessage();
        if (c.relative == 71.0f)
        {
            EXPECT_NE (result.getMessage().find ("absoluteGatingThresholdInLUFS + relativeGatingThresholdInLU must not exceed 0 LUFS"),
                       std::string::npos);
        }
    }

    TimeAlignedLoudnessMeter meter ("m");
    // Erasing one entry from an otherwise valid map makes the absent hop count the only possible
    // cause of the exception.
    auto noHops = meterParameters (SurroundChannelLayout::Stereo);
    noHops.erase (MK::numHopsPerBlock);
    EXPECT_ANY_THROW (meter.prepare (noHops, true));
}

TEST (TimeAlignedLoudnessMeter, SilenceAndImpossibleGates)
{
    TimeAlignedLoudnessMeter silent ("s");
    silent.prepare (meterParameters (SurroundChannelLayout::Stereo), true);
    // Six hops complete blocks 0, 1 and 2, which is the count of 3 expected in the lowest bin
    // below.
    Feeder { silent, SurroundChannelLayout::Stereo }.signal (std::vector<float> (hopSize * 6, 0.0f));
    EXPECT_LT (latest (silent), -379.0f); // the filters' anti-denormal noise lifts it from -379.99

    // Silent blocks are counted although they lie far below the absolute gate. That is why the
    // integrated loudness complains about the threshold here, while the meter that has measured
    // nothing reports an empty histogram.
    EXPECT_EQ (silent.getHistogram().getCount (0), 3);
    EXPECT_EQ (silent.checkAuxOutput (TimeAlignedLoudnessMeter::getIntegratedLoudnessOutput()).getMessage(),
               "No loudness block above absolute threshold");

    // A positive relative gate above every block: integrated is not a number, the range throws.
    TimeAlignedLoudnessMeter high ("h");
    // -70 + 60 = -10 passes the check on the sum of the gates. The tone measures about -23 LUFS,
    // so the relative gate ends up near +37 LUFS and no block can reach it.
    high.prepare (meterParameters (SurroundChannelLayout::Stereo, 4, -70.0f, 60.0f), true);
    Feeder { high, SurroundChannelLayout::Stereo }.signal (orvala::test::sine (48000.0, 1.0, 1000.0, -23.0));
    EXPECT_TRUE (std::isnan (high.getAuxOutputValue (TimeAlignedLoudnessMeter::getIntegratedLoudnessOutput())));
    EXPECT_THROW (high.getAuxOutput (MK::loudnessRangeInLUFS), std::runtime_error);

    // Asking a meter that was never prepared must give a message rather than fail in some other
    // way.
    TimeAlignedLoudnessMeter unprepared ("u");
    EXPECT_EQ (unprepared.checkAuxOutput (TimeAlignedLoudnessMeter::getIntegratedLoudnessOutput()).getMessage(),
               "No loudness blocks in histogram");
}

TEST (TimeAlignedLoudnessMeter, SilentHopsMeasureAsIfFiltered)
{
    // Sound, long silences and sound again. The same audio with every silent sample replaced by
    // the smallest subnormal is filtered hop by hop (the filters add noise far above it, so it
    // filters alike) and gives the reference: the silent hops, whose filter memory soon repeats,
    // must give the same energies and leave the same memory for the sound after them.
    const auto& stereo = SurroundChannelLayout::Stereo;
    // Half a second is five hops, so each round is 5 hops of sound and 40 of silence, 90 hops over
    // both rounds.
    const auto tone = orvala::test::sine (48000.0, 0.5, 1000.0, -20.0);
    const auto noise = orvala::test::pinkNoise (tone.size(), -30.0, 7);
    std::vector<std::vector<float>> left, right;
    // Copies the given hop out of a longer signal; the caller keeps the hop number below the
    // number of whole hops in it.
    const auto piece = [] (const std::vector<float>& source, std::size_t hop) {
        return std::vector<float> (source.begin() + (long) (hop * hopSize), source.begin() + (long) ((hop + 1) * hopSize));
    };
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t hop = 0; hop < tone.size() / hopSize; ++hop)
        {
            left.push_back (piece (tone, hop));
            right.push_back (piece (noise, hop));
        }
        for (int hop = 0; hop < 40; ++hop)
        {
            left.emplace_back (hopSize, 0.0f);
            // The second round puts negative zeros in the right channel. They compare equal to
            // zero, so the meter has to take them as silence as well, and the replacement loop
            // below catches them too.
            right.emplace_back (hopSize, round == 0 ? 0.0f : -0.0f);
        }
    }

    TimeAlignedLoudnessMeter meter ("m"), reference ("r");
    for (auto* m : { &meter, &reference })
        m->prepare (meterParameters (stereo), true);
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    for (std::size_t hop = 0; hop < left.size(); ++hop)
    {
        // A Feeder holds only references, so making a new one for each hop loses nothing: position
        // and filter memory live in the meter.
        Feeder { meter, stereo }.hop ({ left[hop], right[hop] });
        auto l = left[hop], r = right[hop];
        for (auto* channel : { &l, &r })
            for (auto& x : *channel)
                x = x == 0.0f ? tiny : x;
        Feeder { reference, stereo }.hop ({ l, r });
    }

    // One silence has 40 hops, so a count above 40 proves that the shortcut was used in both
    // rounds. It need not reach 80, because the first hops of a silence are still filtered until
    // the memory repeats.
    EXPECT_GT (meter.getNumSilentHopsTaken(), 40u);
    // Shows that the reference really filtered each hop; otherwise the comparison below would set
    // the shortcut against itself.
    EXPECT_EQ (reference.getNumSilentHopsTaken(), 0u);
    std::vector<float> energies, referenceEnergies;
    for (const auto& e : meter.getHopEnergyList())
        energies.push_back (e.value);
    for (const auto& e : reference.getHopEnergyList())
        referenceEnergies.push_back (e.value);
    // Exact equality is intended: the shortcut has to give the very same floats, not merely close
    // ones. The hop energies are compared first because a difference there is the cause of one in
    // the blocks.
    EXPECT_EQ (energies, referenceEnergies);
    EXPECT_EQ (blockValues (meter), blockValues (reference));
}

TEST (TimeAlignedLoudnessMeter, JumpsForwardAndBack)
{
    const auto& stereo = SurroundChannelLayout::Stereo;
    TimeAlignedLoudnessMeter meter ("m");
    meter.prepare (meterParameters (stereo), true);
    Feeder feed { meter, stereo };
    feed.signal (orvala::test::sine (48000.0, 1.0, 1000.0, -23.0)); // hops 0..9: blocks 0..6
    // Ten hops with four to a block give 10 - 4 + 1 = 7 blocks.
    EXPECT_EQ (totalCount (meter), 7);

    // Forward: the next three hops complete no block, earlier blocks stay counted.
    meter.setRuntimeParameter (MK::timeIndexOfNextInput, any (20));
    // These are hops 20 to 22. Since hops 10 to 19 were never written, no block may reach across
    // the gap, and the count stays at 7.
    feed.signal (orvala::test::sine (48000.0, 0.3, 1000.0, -30.0));
    EXPECT_EQ (totalCount (meter), 7);
    // Hop 23 completes the run 20 to 23 and with it block 20, the eighth.
    feed.signal (orvala::test::sine (48000.0, 0.1, 1000.0, -30.0));
    EXPECT_EQ (totalCount (meter), 8);
    EXPECT_EQ (std::prev (meter.getBlockLoudnessList().end())->timeIndex, 20);

    // Back onto stored hops: every block containing the re-measured hop is recomputed in place.
    meter.setRuntimeParameter (MK::resetTimeIndexRangeOfContinuousModifiedInstantaneousLoudness, any (true));
    // The continuous range is reset before the jump, so that what is read at the end covers only
    // the blocks changed by the one hop that follows.
    meter.setRuntimeParameter (MK::timeIndexOfNextInput, any (5));
    // Taken after the jump but before the hop is fed, so any difference from the later copy comes
    // from the new measurement and not from moving the position.
    const auto before = blockValues (meter);
    feed.signal (orvala::test::sine (48000.0, 0.1, 1000.0, -40.0));

    // A recomputed block has to leave its old histogram bin when it enters the new one. If it were
    // only added, the total would rise from 8 to 12.
    EXPECT_EQ (totalCount (meter), 8);
    const auto after = blockValues (meter);
    ASSERT_EQ (after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        // Block b covers hops b to b + 3, so hop 5 lies in blocks 2, 3, 4 and 5. Position 7 in the
        // list is block 20, which must stay as it was.
        const bool containsHop5 = i >= 2 && i <= 5;
        EXPECT_EQ (after[i] != before[i], containsHop5) << "block " << i;
    }
    const auto range = meter.getAuxOutputValue (TimeAlignedLoudnessMeter::getContinuousModifiedRangeOutput());
    ASSERT_TRUE (range.hasValue());
    // Both ends of the range are inclusive: blocks 2 and 5 were themselves changed.
    EXPECT_EQ (*range, Range<int> (2, 5));
    // The first recomputed block ends at the re-measured hop, so it is the latest.
    EXPECT_EQ (latest (meter), after[2]);
}

TEST (TimeAlignedLoudnessMeter, ResetKeepsLatestAndDropsMaximum)
{
    TimeAlignedLoudnessMeter meter ("m");
    meter.prepare (meterParameters (SurroundChannelLayout::Stereo), true);
    Feeder { meter, SurroundChannelLayout::Stereo }.signal (orvala::test::sine (48000.0, 0.5, 1000.0, -23.0));
    // Read before the reset, because afterwards there is no block left to compare the kept value
    // with.
    const float before = latest (meter);

    meter.reset();
    EXPECT_FALSE (meter.checkAuxOutput (TimeAlignedLoudnessMeter::getMaxLoudnessOutput()).isOk());
    // The latest loudness outlives the reset although blocks, histogram and maximum are gone, so a
    // caller must not take a readable latest value as a sign that blocks exist.
    EXPECT_EQ (latest (meter), before);
    EXPECT_TRUE (meter.getBlockLoudnessList().empty());
    EXPECT_EQ (totalCount (meter), 0);
}

TEST (TimeAlignedLoudnessMeter, NonFiniteSamplesAreMeasuredAsSilence)
{
    const auto& stereo = SurroundChannelLayout::Stereo;
    const auto tone = orvala::test::sine (48000.0, 2.0, 1000.0, -23.0);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        // Sample 7000 lies in hop 1, which spans 4800 to 9599. The two signals differ in that
        // sample alone.
        auto damaged = tone, zeroed = tone;
        damaged[7000] = bad;
        zeroed[7000] = 0.0f;

        TimeAlignedLoudnessMeter a ("a"), b ("b");
        a.prepare (meterParameters (stereo), true);
        b.prepare (meterParameters (stereo), true);
        Feeder { a, stereo }.signal (damaged);
        Feeder { b, stereo }.signal (zeroed);

        // Equal blocks show that the bad sample alone is taken as zero. Dropping the whole hop, or
        // letting the value into the filter memory, would make the blocks differ.
        EXPECT_EQ (blockValues (a), blockValues (b)) << bad;
        EXPECT_NEAR (a.getAuxOutputValue (TimeAlignedLoudnessMeter::getIntegratedLoudnessOutput()), -23.0f, 0.1f);
    }

    // Samples that overflow the energy: that hop counts as silence, the measurement goes on.
    auto huge = tone;
    // This value is finite, so a test for non-finite samples does not catch it, but its square is
    // beyond the range of a float.
    huge[7000] = 3.0e38f;
    TimeAlignedLoudnessMeter meter ("m");
    meter.prepare (meterParameters (stereo), true);
    Feeder { meter, stereo }.signal (huge);
    for (const float v : blockValues (meter))
        EXPECT_FALSE (std::isnan (v));
    // The latest block covers hops 16 to 19, well clear of hop 1, so it must read the plain tone
    // again. This would fail if the overflow had stayed in the filter memory.
    EXPECT_NEAR (latest (meter), -23.0f, 0.1f);
}

//==================================================================================================
BinaryData::Stream saved (const TimeAlignedLoudnessMeter& meter)
{
    // The stream has exactly the announced size, so the two checks that follow also prove that
    // getStateSize neither exceeds nor falls short of what saveState writes. It is rewound before
    // it is returned, ready for restoreState.
    BinaryData::Stream stream (meter.getStateSize(), false);
    EXPECT_TRUE (meter.saveState (stream, nullptr));
    EXPECT_EQ (stream.getPosition(), stream.getSize());
    stream.setPosition (0);
    return stream;
}

TEST (TimeAlignedLoudnessMeter, StateRoundTripRebuildsBlocksHistogramAndMaximum)
{
    const auto& stereo = SurroundChannelLayout::Stereo;
    TimeAlignedLoudnessMeter original ("o");
    original.prepare (meterParameters (stereo), true);
    // The three levels spread the blocks over different histogram bins and make the maximum differ
    // from the latest value, so a mix-up between them would show.
    Feeder { original, stereo }.signal (orvala::test::sineSequence (48000.0, { { -20.0, 1.0 }, { -30.0, 1.0 }, { -25.0, 0.5 } }));

    auto stream = saved (original);

    TimeAlignedLoudnessMeter restored ("r");
    restored.prepare (meterParameters (stereo), true);
    // ASSERT stops the test here, since the comparisons below mean nothing if the state was
    // refused.
    ASSERT_TRUE (restored.restoreState (stream, nullptr));

    EXPECT_EQ (blockValues (restored), blockValues (original));
    // Comparing bin by bin finds a block counted in the wrong bin, which equal totals would hide.
    // ASSERT ends the test at the first such bin instead of reporting a long list.
    for (int i = 0; i < original.getHistogram().getNumberOfBins(); ++i)
        ASSERT_EQ (restored.getHistogram().getCount (i), original.getHistogram().getCount (i));
    EXPECT_EQ (latest (restored), latest (original));
    EXPECT_EQ (restored.getAuxOutputValue (TimeAlignedLoudnessMeter::getMaxLoudnessOutput()),
               original.getAuxOutputValue (TimeAlignedLoudnessMeter::getMaxLoudnessOutput()));
    EXPECT_EQ (restored.getAuxOutputValue (TimeAlignedLoudnessMeter::getIntegratedLoudnessOutput()),
               original.getAuxOutputValue (TimeAlignedLoudnessMeter::getIntegratedLoudnessOutput()));
}

TEST (TimeAlignedLoudnessMeter, SavingNeedsRoomAndMovesNothingOnFailure)
{
    TimeAlignedLoudnessMeter meter ("m");
    meter.prepare (meterParameters (SurroundChannelLayout::Stereo), true);
    Feeder { meter, SurroundChannelLayout::Stereo }.signal (orvala::test::sine (48000.0, 0.5, 1000.0, -23.0));
    // Five hops take 8 bytes each, so the state is 9 + 40 + 4 + 1 + 4 = 58 bytes. The two blocks
    // take no room in it: they are rebuilt from the hops on restoring.
    EXPECT_EQ (meter.getStateSize(), 9u + 8u * 5u + 4u + 1u + 4u);

    // Without room for the hops the position goes back to the start, without room for the
    // latest loudness to just before it.
    const std::uint64_t hopsAndIndex = 9 + 8 * 5 + 4;
    // Tries each room from 0 to 57 bytes, all of them too small for the 58 needed.
    for (std::uint64_t room = 0; room < meter.getStateSize(); ++room)
    {
        // Three bytes in front move the start away from 0, so going back to the start can be told
        // from going back to the beginning of the stream.
        BinaryData::Stream stream (room + 3, false);
        stream.setPosition (3);
        const auto start = stream.getPosition();
        EXPECT_FALSE (meter.saveState (stream, nullptr)) << room;
        // (A stream never places its position at its very end after a failure.)
        EXPECT_EQ (stream.getPosition(), room < hopsAndIndex ? start : std::min (start + hopsAndIndex, stream.getSize() - 1)) << room;
    }
}

TEST (TimeAlignedLoudnessMeter, DamagedStatesAreRefusedWithoutChange)
{
    const auto& stereo = SurroundChannelLayout::Stereo;
    TimeAlignedLoudnessMeter original ("o");
    original.prepare (meterParameters (stereo), true);
    Feeder { original, stereo }.signal (orvala::test::sine (48000.0, 1.0, 1000.0, -23.0));
    const auto good = saved (original);
    const std::vector<std::uint8_t> bytes (good.getData(), good.getData() + good.getSize());

    TimeAlignedLoudnessMeter target ("t");
    target.prepare (meterParameters (stereo), true);
    // The target has another length and level than the saved meter, 6 hops against 10, so even a
    // partly applied state would show in its lists.
    Feeder { target, stereo }.signal (orvala::test::sine (48000.0, 0.6, 1000.0, -30.0));
    const auto before = blockValues (target);

    // A refusal must leave three things alone: the stream position, the blocks and the hops. The
    // same target serves each case, so a change made by one would also upset the ones after it.
    auto expectRefused = [&] (std::vector<std::uint8_t> damaged, const char* what)
    {
        BinaryData::Stream stream (damaged.data(), damaged.size(), false);
        EXPECT_FALSE (target.restoreState (stream, nullptr)) << what;
        EXPECT_EQ (stream.getPosition(), 0u) << what;
        EXPECT_EQ (blockValues (target), before) << what;
        EXPECT_EQ (target.getHopEnergyList().size(), 6u) << what;
    };

    // Each length from empty to one byte short is tried, so the cut falls inside each field once.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        expectRefused (std::vector<std::uint8_t> (bytes.begin(), bytes.begin() + (long) cut), "cut short");

    auto hugeCount = bytes;
    hugeCount[1] = 0x7F; // a hop count far beyond the bytes
    expectRefused (hugeCount, "count beyond the bytes");

    auto nanEnergy = bytes;
    // Hop entries begin at byte 9, and the energy is the second half of the 8 bytes, here bytes 13
    // to 16. All bits set is a float that is not a number.
    for (std::size_t i = 9 + 4; i < 9 + 8; ++i)
        nanEnergy.at (i) = 0xFF;
    expectRefused (nanEnergy, "energy not a number");

    auto negativeEnergy = bytes;
    // These four bytes are -1.0 as a float with the most significant byte first.
    negativeEnergy[13] = 0xBF, negativeEnergy[14] = 0x80, negativeEnergy[15] = 0x00, negativeEnergy[16] = 0x00;
    expectRefused (negativeEnergy, "negative energy");
}

TEST (TimeAlignedLoudnessMeter, StatesAtTheEndOfTheIndexRangeRestore)
{
    const auto& stereo = SurroundChannelLayout::Stereo;
    TimeAlignedLoudnessMeter original ("o");
    original.prepare (meterParameters (stereo), true);
    // Five hops starting at the maximum minus 4 end exactly at the largest int. The index after
    // the last hop no longer fits, which both saving and rebuilding the blocks have to cope with.
    original.setRuntimeParameter (MK::timeIndexOfNextInput, any (std::numeric_limits<int>::max() - 4));
    Feeder { original, stereo }.signal (orvala::test::sine (48000.0, 0.5, 1000.0, -23.0));
    ASSERT_EQ (std::prev (original.getHopEnergyList().end())->timeIndex, std::numeric_limits<int>::max());

    auto stream = saved (original);
    TimeAlignedLoudnessMeter restored ("r");
    restored.prepare (meterParameters (stereo), true);
    ASSERT_TRUE (restored.restoreState (stream, nullptr));
    EXPECT_EQ (blockValues (restored), blockValues (original));
}

} // namespace
