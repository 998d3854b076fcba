// The transport of an LV2 host, which tells a position only when its transport changes.

#include "engine/LV2PlayHead.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using PositionInfo = juce::AudioPlayHead::PositionInfo;
// The block lengths are chosen against this rate: 24000 samples are half a second, and sample 1512
// stands for 0.0315 s.
constexpr double rate = 48000.0;

/** What the host tells for one block, or nothing. */
struct Told
{
    bool given = false;
    bool playing = false;
    // Empty with `given` set is a host that tells whether it plays but not where; `given` false is
    // a host that tells nothing at all.
    std::optional<juce::int64> samples;
};

const Told none {};
Told playingAt (juce::int64 samples) { return { true, true, samples }; }
Told stoppedAt (juce::int64 samples) { return { true, false, samples }; }

/** Answers each call with the next entry of its script. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // One entry is used up per call. `at` throws once the script has run out, so a play head
        // that asked the host more than once a block would fail the test.
        const auto& told = script.at (call++);
        if (! told.given)
            return {};
        PositionInfo info;
        info.setIsPlaying (told.playing);
        if (told.samples)
        {
            // Samples and seconds are set together, which lets the loop below demand a time in
            // seconds wherever it expects one in samples.
            info.setTimeInSamples (*told.samples);
            info.setTimeInSeconds ((double) *told.samples / rate);
        }
        return info;
    }

    std::vector<Told> script;
    mutable std::size_t call = 0;
};

/** What a block is expected to carry; no sample time for the default position. */
struct Expected
{
    bool playing;
    std::optional<juce::int64> samples;
};

struct Case
{
    std::string name;
    std::vector<Told> told;
    // The length of a block moves the position of the block after it, not its own: 2024 and a
    // block of 100 give 2124 for the fourth block, and the last length of a case changes no
    // result.
    std::vector<int> blockLengths;
    std::vector<Expected> expected;
};

TEST (LV2PlayHead, CarriesTheLastToldPositionOnAsBlocksPass)
{
    const Case cases[] = {
        { "a position then none three times advances by each block",
          { playingAt (1000), none, none, none },
          { 512, 512, 100, 512 },
          { { true, 1000 }, { true, 1512 }, { true, 2024 }, { true, 2124 } } },
        { "a stopped position stays",
          { stoppedAt (5000), none, none, none },
          { 512, 512, 512, 512 },
          { { false, 5000 }, { false, 5000 }, { false, 5000 }, { false, 5000 } } },
        { "a host jump and a stop are taken as told",
          { playingAt (0), none, playingAt (96000), none, stoppedAt (97000), none },
          { 512, 512, 512, 512, 512, 512 },
          { { true, 0 }, { true, 512 }, { true, 96000 }, { true, 96512 }, { false, 97000 }, { false, 97000 } } },
        { "never told gives the default position",
          { none, none },
          { 512, 512 },
          { { false, std::nullopt }, { false, std::nullopt } } },
        { "playing without a sample time stays without one",
          { { true, true, std::nullopt }, none },
          { 512, 512 },
          { { true, std::nullopt }, { true, std::nullopt } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPlayHead host;
        host.script = c.told;
        Audio::LV2PlayHead playHead;

        for (std::size_t block = 0; block < c.expected.size(); ++block)
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            // The play head carries its state from one call to the next, so the blocks have to
            // come in order and a fresh one is made for each case.
            const auto position = playHead.next (&host, c.blockLengths[block], rate);
            const auto& expected = c.expected[block];
            EXPECT_EQ (position.getIsPlaying(), expected.playing);
            ASSERT_EQ (position.getTimeInSamples().hasValue(), expected.samples.has_value());
            if (! expected.samples)
                continue;
            EXPECT_EQ (*position.getTimeInSamples(), *expected.samples);
            ASSERT_TRUE (position.getTimeInSeconds().hasValue());
            EXPECT_NEAR (*position.getTimeInSeconds(), (double) *expected.samples / rate, 1e-9);
        }
    }

    Audio::LV2PlayHead withoutHost;
    // Without a host there is neither a told position nor an older one to carry on.
    EXPECT_EQ (withoutHost.next (nullptr, 512, rate), PositionInfo {});
}

// One play head goes through all the steps, so their order matters: sample 0 is told, 24000 is
// carried, the stop stands at 48000, a jump leads to 96000, and `forget` drops it.
TEST (LV2PlayHead, ASpeedAloneStopsWhereTheTransportStandsAndBeatsMoveWithTheTempo)
{
    class Host : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return next; }
        // Unlike the script above, this is given again at each call, so the test clears it where a
        // block is to hear nothing.
        juce::Optional<PositionInfo> next;
    } host;

    PositionInfo start;
    start.setIsPlaying (true);
    start.setTimeInSamples (0);
    start.setBpm (120.0);
    start.setPpqPosition (4.0);
    start.setBarCount (1);
    host.next = start;

    Audio::LV2PlayHead playHead;
    playHead.next (&host, 24000, rate);
    host.next = {};
    const auto carried = playHead.next (&host, 24000, rate);
    EXPECT_TRUE (carried.getIsPlaying());
    EXPECT_EQ (*carried.getTimeInSamples(), 24000);
    // 24000 samples are 0.5 s and 120 beats a minute are 2 a second, so beat 4 moves on by one.
    EXPECT_DOUBLE_EQ (*carried.getPpqPosition(), 5.0) << "half a second at 120 beats a minute";
    EXPECT_EQ (*carried.getBarCount(), 1) << "bars stay as told";
    EXPECT_FALSE (carried.getTimeInSeconds().hasValue()) << "what the host did not tell stays untold";

    // JUCE's client reads a position holding only a speed of 0 as one with nothing set but
    // "not playing": a stop where the transport stands, which stays there.
    host.next = PositionInfo {};
    // The carried block ended at sample 48000 and beat 6. The first round hears the bare stop and
    // the other two hear nothing, yet all three must give that same place.
    for (int block = 0; block < 3; ++block)
    {
        SCOPED_TRACE (block);
        const auto stopped = playHead.next (&host, 24000, rate);
        host.next = {};
        EXPECT_FALSE (stopped.getIsPlaying());
        ASSERT_TRUE (stopped.getTimeInSamples().hasValue());
        EXPECT_EQ (*stopped.getTimeInSamples(), 48000);
        EXPECT_DOUBLE_EQ (*stopped.getPpqPosition(), 6.0);
        EXPECT_DOUBLE_EQ (*stopped.getBpm(), 120.0);
    }

    // What a position gives replaces what was known.
    PositionInfo relocated;
    relocated.setTimeInSamples (96000);
    relocated.setTimeInSeconds (2.0);
    host.next = relocated;
    const auto moved = playHead.next (&host, 512, rate);
    EXPECT_EQ (*moved.getTimeInSamples(), 96000);
    EXPECT_DOUBLE_EQ (*moved.getTimeInSeconds(), 2.0);

    // Forgotten (release, preparation), it reports the default position until told again.
    playHead.forget();
    host.next = {};
    // Without `forget` the jump's sample 96000 would still be reported here.
    EXPECT_EQ (playHead.next (&host, 512, rate), PositionInfo {});
    host.next = start;
    EXPECT_EQ (*playHead.next (&host, 512, rate).getTimeInSamples(), 0);
}

} // namespace
