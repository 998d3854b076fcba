/*
 * Exercises CachedValuePool::init, which binds a pool of settings to a value tree, fills in
 * missing defaults and derives two colour scales from the active profile. Each fixture test starts
 * with an empty tree, an active profile whose loudness target is -23, and an owner that records
 * its callbacks. A test prepares the tree or the profiles first, calls init, and then reads the
 * result from the tree or the pool's members. Later changes reach the owner through the message
 * loop, so those checks pump messages before they look.
 */
#include "editor/CachedValuePool.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{

struct RecordingOwner : CachedValuePool::Owner
{
    // Records the value at the moment of the call, so "showSetup=1" also shows that the flag had
    // already changed when the owner was told.
    void showPanel (juce::CachedValue<bool>& flag) override { panels.add (flag.getPropertyID().toString() + "=" + (flag.get() ? "1" : "0")); }
    void updateLayoutForVisiblePanels() override { ++layouts; }

    juce::StringArray panels;
    int layouts = 0;
};

// Holds just the two values the colour scales need. The tolerance is given as offsets from the
// target: -1 to +1 around -23 means -24 to -22.
Processing::Profile makeProfile (float target, juce::Range<float> tolerance, float maxTruePeak)
{
    Processing::Profile profile;
    profile.identifier = "test";
    profile.addValue ({ ParameterIdentifiers::integratedLoudness(), target, tolerance, {}, {} });
    profile.addValue ({ ParameterIdentifiers::maxTruePeak(), maxTruePeak, {}, {}, {} });
    return profile;
}

struct PoolFixture : testing::Test
{
    PoolFixture()
    {
        orvala::test::ensureJuceStarted();
        profiles.addProfile (makeProfile (-23.0f, { -1.0f, 1.0f }, -1.0f), true);
    }

    // The tree, the profiles and the owner are declared before the pool because init hands them to
    // it: members are destroyed in reverse order, so the pool goes first.
    juce::ValueTree tree { "UI" };
    Processing::ProfileManager profiles;
    RecordingOwner owner;
    CachedValuePool pool;
};

void expectPoints (const tulmar::ScaleDescription& scale, std::vector<tulmar::ScaleDescription::Point> expected)
{
    // Stops this helper before the loop could index past the shorter list; the calling test itself
    // carries on.
    ASSERT_EQ (scale.getPoints().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ (scale.getPoints()[i].value, expected[i].value) << "point " << i;
        EXPECT_NEAR (scale.getPoints()[i].position, expected[i].position, 1.0e-5f) << "point " << i;
    }
}

TEST_F (PoolFixture, EmptyTreeGetsEveryDefault)
{
    pool.init (tree, profiles, owner);

    // Sixteen flags, the reference position, the animation context and two colour descriptions
    // make twenty. The count also notices a property that was added without being listed here.
    EXPECT_EQ (tree.getNumProperties(), 20);
    const std::pair<juce::Identifier, bool> flags[] = {
        { UIKeys::showSetup, false }, { UIKeys::showReportMenu, false }, { UIKeys::loudnessScaleFullScale, true },
        { UIKeys::loudnessScaleWideMode, true }, { UIKeys::showTruePeakView, true }, { UIKeys::showHistoryView, true },
        { UIKeys::showHistoryLayerIntegratedLoudness, true }, { UIKeys::showHistoryLayerMomentaryLoudness, true },
        { UIKeys::showHistoryLayerShortTermLoudness, true }, { UIKeys::showHistoryLayerLoudnessVariance, true },
        { UIKeys::showHistoryLayerTruePeak, true }, { UIKeys::historyAutoScroll, true }, { UIKeys::showHistoryLegend, true },
        { UIKeys::showOverviewLayerMomentaryLoudness, false }, { UIKeys::showOverviewLayerShortTermLoudness, true },
        { UIKeys::showRelativeTime, false },
    };
    for (const auto& [key, value] : flags)
    {
        // A missing property would read as false and so pass for the flags whose default is false,
        // hence the check for presence first.
        ASSERT_TRUE (tree.hasProperty (key)) << key.toString();
        EXPECT_EQ ((bool) tree[key], value) << key.toString();
    }
    EXPECT_FLOAT_EQ ((float) tree[UIKeys::relativePositionOfReferenceValueInBargraph], 0.7f);
    EXPECT_EQ (juce::VariantConverter<AnimationContextRel>::fromVar (tree[UIKeys::animationContext]), AnimationContextRel {});
    EXPECT_EQ (juce::VariantConverter<ColoredScaleDescription>::fromVar (tree[UIKeys::barMeterLoudnessColorDescription]),
               pool.barMeterLoudnessColorDescription.get());
}

TEST_F (PoolFixture, ExistingValuesAreKept)
{
    tree.setProperty (UIKeys::showHistoryView, false, nullptr);
    tree.setProperty (UIKeys::relativePositionOfReferenceValueInBargraph, 0.5f, nullptr);
    pool.init (tree, profiles, owner);

    EXPECT_FALSE (pool.showHistoryView.get());
    EXPECT_FALSE ((bool) tree[UIKeys::showHistoryView]);
    EXPECT_FLOAT_EQ (pool.relativePositionOfReferenceValueInBargraph.get(), 0.5f);
    EXPECT_EQ (owner.layouts, 0); // binding calls back nothing
}

TEST_F (PoolFixture, ColourScalesFollowTheActiveProfile)
{
    pool.init (tree, profiles, owner);

    // Target -23, tolerance -1/+1: (-23, 0.8) is the point removed.
    const auto loudness = pool.barMeterLoudnessColorDescription.get();
    // The scale runs from 54 below the target to 18 above it, with the target at 0.8. So -24 lies
    // 53/54 of the way up to 0.8, and -22 lies 1/18 of the way from 0.8 to 1.0.
    expectPoints (loudness.scale, { { -77, 0.0f }, { -24, 0.8f * 53 / 54 }, { -22, 0.8f + 0.2f / 18 }, { -5, 1.0f } });
    EXPECT_EQ (loudness.colours, (std::vector<juce::Colour> { juce::Colour (0xff008000), juce::Colour (0xffffff00), juce::Colour (0xffff0000) }));
    EXPECT_EQ (loudness.getColourForValue (-23.0f), juce::Colour (0xffffff00));

    expectPoints (pool.barMeterTruePeakColorDescription.get().scale, { { -59, 0.0f }, { -6, 0.7f }, { -1, 0.8f }, { 6, 1.0f } });
}

TEST (CachedValuePoolDefaults, LoudnessScaleWithoutTolerance)
{
    // Both tolerance ends at the target: one of the three equal points goes.
    const auto scale = CachedValuePool::createLoudnessColours (makeProfile (-16.0f, {}, -1.0f)).scale;
    // The spans are the same as for a target of -23: -16 - 54 = -70 and -16 + 18 = 2.
    expectPoints (scale, { { -70, 0.0f }, { -16, 0.8f }, { -16, 0.8f }, { 2, 1.0f } });
}

TEST_F (PoolFixture, ProfileWithoutNeededValuesThrowsBeforeBinding)
{
    Processing::Profile bare;
    bare.identifier = "bare";
    profiles.addProfile (bare, true);

    try
    {
        pool.init (tree, profiles, owner);
        FAIL() << "no error";
    }
    catch (const char* error)
    {
        EXPECT_STREQ (error, "cant find value for identifier");
    }
    // The profile's values are needed before anything is written, so a failed init leaves the tree
    // untouched and can simply be repeated.
    EXPECT_EQ (tree.getNumProperties(), 0);

    // The caller recovers with a profile that has the values.
    profiles.activeProfileId = "test";
    pool.init (tree, profiles, owner);
    EXPECT_EQ (tree.getNumProperties(), 20);
}

TEST_F (PoolFixture, PanelAndLayoutSettingsCallTheOwnerOnLaterChanges)
{
    pool.init (tree, profiles, owner);
    // Lets anything that binding may have posted arrive first; otherwise the empty list would
    // prove nothing.
    orvala::test::drainMessages();
    EXPECT_TRUE (owner.panels.isEmpty());

    tree.setProperty (UIKeys::showSetup, true, nullptr);
    // Wide mode is neither a panel nor a layout setting, so this change must add no entry and no
    // layout call.
    tree.setProperty (UIKeys::loudnessScaleWideMode, false, nullptr);
    ASSERT_TRUE (orvala::test::pumpUntil ([this] { return ! owner.panels.isEmpty(); }));
    EXPECT_EQ (owner.panels, juce::StringArray { "showSetup=1" });
    EXPECT_EQ (owner.layouts, 0);

    pool.showHistoryView = false;
    ASSERT_TRUE (orvala::test::pumpUntil ([this] { return owner.layouts == 1; }));
    // Gives a wrongly posted showPanel call time to arrive before the panel count is checked
    // again.
    orvala::test::drainMessages();
    EXPECT_EQ (owner.panels.size(), 1);
}

} // namespace
