/*
 * Pins down how the history's time window follows the play head. Three tests call `computeState`
 * directly with a previous view state and a set of inputs, and compare the new window to the
 * sample. The last one runs a live controller on a `TestEditor`, publishes times and waits for the
 * state to appear in the settings. A state has two levels, a scroll range in time and a visible
 * part given as fractions of it, so moving the first without adapting the second would shift what
 * is shown.
 */
#include "ControllerTestSupport.h"

#include "engine/base/TimeLineViewMath.h"
#include "ui/controllers/FollowPlayHeadController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;
using Inputs = FollowPlayHeadController::Inputs;
using State = Audio::RealtimeParameters::MeasurementState;

namespace
{
constexpr double fs = 48000.0;

// Rounds instead of truncating: a product such as 74.9 * 48000 could land just below 3595200, and
// one lost sample would fail the exact comparison in `rangeIs`.
Audio::Time at (double seconds) { return { std::llround (seconds * fs), fs }; }
Audio::TimeRange span (double from, double to) { return { at (from), at (to) }; }

// `r0` and `r1` are fractions of `scroll`, not seconds: 0.25 and 0.5 of 0 .. 60 s show 15 .. 30 s.
AnimationContextRel stateOf (Audio::TimeRange content, Audio::TimeRange scroll, double r0, double r1)
{
    AnimationContextRel state;
    state.contentRange = content;
    state.scrollRange = scroll;
    state.relativeRange = { r0, r1 };
    return state;
}

// Leaves the option flags to the tests and puts the last jump at 0 s, so a test about a jump must
// set `hostTimeAfterJump` itself.
Inputs inputsOf (State state, double host, Audio::TimeRange hostRange, Audio::TimeRange measured)
{
    Inputs in;
    in.state = state;
    in.hostTime = at (host);
    in.hostTimeAfterJump = at (0.0);
    in.hostTimeRange = hostRange;
    in.measuredTimeRange = measured;
    return in;
}

::testing::AssertionResult rangeIs (const Audio::TimeRange& actual, double from, double to)
{
    if (actual == span (from, to))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.start.getSeconds() << " .. " << actual.end.getSeconds() << " s";
}
} // namespace

TEST (FollowPlayHeadController, FollowingTheMeasurement)
{
    // The overview's window grows to the content, the main view rides 0.1 s behind the host.
    auto in = inputsOf (State::measuring, 75.0, span (0, 75), span (0, 75));
    in.follow = true;
    // The old view shows 50 .. 60 s and its length of 10 s is kept: 75 less the lag of 0.1 is
    // 74.9, and 10 less is 64.9.
    auto next = FollowPlayHeadController::computeState (stateOf (span (0, 70), span (0, 60), 50.0 / 60.0, 1.0), in);
    ASSERT_TRUE (next.has_value());
    EXPECT_TRUE (rangeIs (next->scrollRange, 0, 75));
    EXPECT_TRUE (rangeIs (TimeLineViewMath::getVisibleRange (*next), 64.9, 74.9));
    EXPECT_EQ (next->currentTime, at (74.9));
    EXPECT_EQ (next->referenceTime, Audio::Time (0, fs));

    // Right after a jump to 300 s the main view starts at the jump.
    in = inputsOf (State::measuring, 300.05, span (0, 300.05), span (0, 300.05));
    in.follow = true;
    // Riding 0.1 s behind 300.05 would show 289.95 .. 299.95 s, all of it from before the jump.
    // The view starts at 300 instead and keeps its 10 s, even though the content ends at 300.05.
    in.hostTimeAfterJump = at (300.0);
    next = FollowPlayHeadController::computeState (stateOf (span (0, 100), span (0, 100), 0.9, 1.0), in);
    ASSERT_TRUE (next.has_value());
    EXPECT_TRUE (rangeIs (TimeLineViewMath::getVisibleRange (*next), 300, 310));

    // Relative time while measuring: the window ends at the play head, which is the reference.
    in = inputsOf (State::measuring, 75.0, span (0, 75), span (0, 75));
    in.relative = in.follow = true;
    next = FollowPlayHeadController::computeState (stateOf (span (0, 70), span (0, 60), 0.5, 1.0), in);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->scrollRange.end, at (74.9));
    // The measured 75 s are longer than the old window of 60 s, so the window has to grow. Its end
    // is fixed at the play head, which leaves only the start to move, if need be below 0.
    EXPECT_GE (next->scrollRange.getLengthInSamples(), next->contentRange.getLengthInSamples());
    EXPECT_EQ (next->referenceTime, next->currentTime);
}

TEST (FollowPlayHeadController, TurningRelativeTimeOnWhileStopped)
{
    auto in = inputsOf (State::paused, 120.0, span (0, 120), span (0, 120));
    in.relative = in.optionChanged = true;
    // The window keeps its 60 s but moves to end at the host's 120 s, without the lag used while
    // measuring. The visible 15 .. 30 s must not move with it, so the fractions are computed anew:
    // (15 - 60) / 60 = -0.75.
    const auto next = FollowPlayHeadController::computeState (stateOf (span (0, 120), span (0, 60), 0.25, 0.5), in);
    ASSERT_TRUE (next.has_value());
    EXPECT_TRUE (rangeIs (next->scrollRange, 60, 120));
    EXPECT_TRUE (rangeIs (TimeLineViewMath::getVisibleRange (*next), 15, 30)); // kept: fractions below 0
    EXPECT_DOUBLE_EQ (next->relativeRange.start, -0.75);
    EXPECT_EQ (next->referenceTime, at (120.0));
}

TEST (FollowPlayHeadController, AfterAResetTheWindowIsAtLeastTenSeconds)
{
    struct Case
    {
        bool relative;
        Audio::TimeRange content;
        double host, from, to;
    };
    // Three seconds of content become a window of ten: absolute time keeps the start, giving 0 ..
    // 10, and relative time keeps the end at the host, giving 3 - 10 = -7 .. 3.
    const Case cases[] = {
        { false, span (0, 3), 3.0, 0, 10 },
        { true, span (0, 3), 3.0, -7, 3 },
        { false, span (3, 3), 3.0, 3, 13 },          // nothing measured yet
        { false, Audio::TimeRange(), 5.0, 5, 15 },    // no range with a rate at all
    };
    for (const auto& c : cases)
    {
        auto in = inputsOf (State::paused, c.host, c.content, c.content);
        in.relative = c.relative;
        in.resetRequested = true;
        const auto next = FollowPlayHeadController::computeState (AnimationContextRel(), in);
        ASSERT_TRUE (next.has_value());
        EXPECT_TRUE (rangeIs (next->scrollRange, c.from, c.to)) << c.from;
        EXPECT_EQ (next->relativeRange.start, 0.0);
        EXPECT_EQ (next->relativeRange.end, 1.0);
    }

    // Without a host position nothing is computed.
    auto in = inputsOf (State::paused, 0.0, span (0, 3), span (0, 3));
    // A sample rate of 0 makes the time unusable, although its sample count is not 0.
    in.hostTime = Audio::Time (100, 0.0);
    EXPECT_FALSE (FollowPlayHeadController::computeState (AnimationContextRel(), in).has_value());
}

TEST (FollowPlayHeadController, WritesOnlyWhatChangedAndAResetTurnsFollowingOn)
{
    TestEditor editor;
    editor.settings.setProperty (UIKeys::historyAutoScroll, false, nullptr);
    // Declared after the editor so that it is destroyed first, before the settings and published
    // values it was given.
    FollowPlayHeadController controller (editor.settings, editor.published());
    pumpMessages (150);
    EXPECT_FALSE (editor.settings.hasProperty (UIKeys::animationContext)); // nothing changed, nothing written

    auto& p = editor.published();
    p.hostTime.value.store (at (3.0));
    p.hostTimeRange.value.store (span (0, 3));
    p.measuredTimeRange.value.store (span (0, 3));
    // The flag is inverted, not set to true, so the published value is sure to change whatever it
    // was before.
    p.hasBeenResetSignal.value.store (! p.hasBeenResetSignal.value.load());
    ASSERT_TRUE (pumpUntil ([&] { return editor.settings.hasProperty (UIKeys::animationContext); }));
    EXPECT_TRUE ((bool) editor.settings.getProperty (UIKeys::historyAutoScroll));

    // The first state written need not be the final one, so this waits until the 3 s measured have
    // led to the ten-second window.
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto state = juce::VariantConverter<AnimationContextRel>::fromVar (editor.settings.getProperty (UIKeys::animationContext));
        return state.scrollRange == span (0, 10);
    }));
}
