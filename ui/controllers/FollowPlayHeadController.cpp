/*
 * Works out which stretch of time a history display shows and stores it in the settings as an
 * animation context. The listeners mostly just set bits in `pendingChanges`; the timer's `tick`
 * collects them, gathers the inputs and calls `computeState`. That function derives the next
 * context from the previous one, so each stored result feeds the following tick. The visible part
 * is stored as fractions of the scroll window and turned into samples only while it is being
 * calculated.
 */
#include "ui/controllers/FollowPlayHeadController.h"

#include "ui/toolkit/ProductConstants.h"

#include <cmath>
#include <utility>

namespace
{
using Time = Audio::Time;
using Range = Audio::TimeRange;

bool isValid (const Range& r) noexcept { return r.start.isValid() && r.end.isValid(); }

// Counts samples without converting rates, so both ends must share one; negative when the ends are
// reversed.
std::int64_t lengthOf (const Range& r) noexcept { return r.end.samples - r.start.samples; }

Range ordered (Range r) noexcept
{
    if (r.end.samples < r.start.samples)
        std::swap (r.start, r.end);
    return r;
}

/** Shifts both ends so that the range ends at `t`; the end takes `t`'s rate. */
void moveEndTo (Range& r, const Time& t) noexcept
{
    // With 100..300 and `t` at 500 the shift is 200, giving 300..500.
    const auto shift = t.samples - r.end.samples;
    r.start.samples += shift;
    r.end = t;
}

/** Shifts both ends so that the range starts at `t`; the start takes `t`'s rate. */
void moveStartTo (Range& r, const Time& t) noexcept
{
    const auto shift = t.samples - r.start.samples;
    r.end.samples += shift;
    r.start = t;
}

/** The later of two times by position; `first` on a tie. */
const Time& laterOf (const Time& first, const Time& second) noexcept
{
    return second.samples > first.samples ? second : first;
}

/** Whether the measured range `m` overlaps `a`, by position (boundaries as the rule below). */
bool overlaps (const Range& m, const Range& a) noexcept
{
    // Touching ranges count as overlapping: at equal rates, both 50..100 and 200..300 overlap
    // 100..200, while 201..300 does not.
    const bool startInside = (a.start.samples <= m.start.samples && m.start.samples < a.end.samples) || m.start == a.end;
    const bool endInside = (a.start.samples < m.end.samples && m.end.samples < a.end.samples) || m.end == a.start || m.end == a.end;
    const bool covers = m.start.samples < a.start.samples && a.end.samples < m.end.samples;
    return startInside || endInside || covers;
}

/** `window` made at least the minimum length: keeping its end with `keepEnd`, else its start. */
Range widened (const Range& window, bool keepEnd)
{
    const double seconds = FollowPlayHeadController::minimumWindowInSeconds;
    if ((double) lengthOf (window) / window.end.sampleRate >= seconds)
        return window;

    // `t` is the new start in seconds. If the minimum were 10 s, the window 0..48000 at 48000 Hz
    // with `keepEnd` would give t = 1 - 10 = -9 s, hence -432000..48000; a negative start is
    // allowed.
    const double t = keepEnd ? (double) (window.end.samples + std::llround (-seconds * window.end.sampleRate)) / window.end.sampleRate
                             : (double) window.start.samples / window.start.sampleRate;
    const double rate = window.start.sampleRate;
    return ordered ({ { std::llround (t * rate), rate }, { std::llround ((t + seconds) * rate), rate } });
}
} // namespace

FollowPlayHeadController::FollowPlayHeadController (juce::ValueTree settingsToUse, const Audio::RealtimeParameters& p)
    : settings (std::move (settingsToUse)),
      animationContext (settings, UIKeys::animationContext, nullptr),
      showRelativeTime (settings, UIKeys::showRelativeTime, nullptr, false),
      historyAutoScroll (settings, UIKeys::historyAutoScroll, nullptr, false),
      parameters (p),
      refreshTimer ([this] { tick(); })
{
    // Shared by the three time sources: whichever changes, the host time of that moment is
    // captured for the next tick.
    auto timeChange = [this]
    {
        capturedHostTime = parameters.hostTime.value.load();
        pendingChanges |= timeChanged;
    };
    timeListener.listenTo (parameters.hostTime, std::function<void()> (timeChange), false, 30);
    timeListener.listenTo (parameters.hostTimeAfterJump, std::function<void()> (timeChange), false, 30);
    rangeListener.listenTo (parameters.measuredTimeRange, std::function<void()> (timeChange), false, 30);
    stateListener.listenTo (parameters.measurementState, std::function<void()> ([this] { pendingChanges |= stateChanged; }), false, 30);
    resetListener.listenTo (parameters.hasBeenResetSignal, std::function<void()> ([this] { reset(); }), false, 30);
    propertyListener.listenTo (showRelativeTime, [this] { pendingChanges |= displayOptionChanged; }, ValueTreePropertyListener::whenChanged);
    propertyListener.listenTo (historyAutoScroll, [this] { pendingChanges |= displayOptionChanged; }, ValueTreePropertyListener::whenChanged);
    refreshTimer.startTimer (tickPeriodMs);
}

FollowPlayHeadController::~FollowPlayHeadController()
{
    // Stopped before the members go, because `tick` uses them.
    refreshTimer.stopTimer();
}

// Only replaces the stored context and turns following on; the window itself is rebuilt by the
// next tick, through the `resetRequested` bit.
void FollowPlayHeadController::reset()
{
    animationContext.setValue (AnimationContextRel(), nullptr);
    historyAutoScroll.setValue (true, nullptr);
    pendingChanges |= resetRequested;
}

void FollowPlayHeadController::tick()
{
    if (pendingChanges == 0)
        return;
    // Takes and clears all bits before the work, so several changes between two ticks cost one
    // calculation, and a bit set by the `setValue` below is kept for the next tick.
    const auto changes = std::exchange (pendingChanges, 0u);

    showRelativeTime.forceUpdateOfCachedValue();
    historyAutoScroll.forceUpdateOfCachedValue();
    animationContext.forceUpdateOfCachedValue();
    // Covers a tick caused by a reset or an option before any host time was captured.
    if (! capturedHostTime.isValid())
        capturedHostTime = parameters.hostTime.value.load();

    Inputs inputs;
    inputs.hostTime = capturedHostTime;
    inputs.hostTimeAfterJump = parameters.hostTimeAfterJump.value.load();
    inputs.hostTimeRange = parameters.hostTimeRange.value.load();
    inputs.measuredTimeRange = parameters.measuredTimeRange.value.load();
    inputs.state = parameters.measurementState.value.load();
    inputs.relative = showRelativeTime.get();
    inputs.follow = historyAutoScroll.get();
    inputs.optionChanged = (changes & displayOptionChanged) != 0;
    inputs.resetRequested = (changes & resetRequested) != 0;

    // No result, as with an invalid host time, leaves the stored context unchanged.
    if (const auto next = computeState (animationContext.get(), inputs))
        animationContext.setValue (*next, nullptr);
}

// Works in stages: find the content, convert the previous window to the measured rate, rebuild or
// widen it if needed, place the visible part (`detail`) in it, move both for the current mode, and
// turn `detail` back into fractions.
std::optional<AnimationContextRel> FollowPlayHeadController::computeState (const AnimationContextRel& previous, const Inputs& in)
{
    const bool measuring = in.state == Audio::RealtimeParameters::measuring;
    const bool paused = in.state == Audio::RealtimeParameters::paused;

    auto now = in.hostTime;
    if (! now.isValid())
        return std::nullopt;
    // The lagged time is used from here on, also as the published `currentTime`.
    if (measuring && in.follow)
        now.samples += std::llround (now.sampleRate * -followLagInSeconds);

    // The span with content.
    const auto& m = in.measuredTimeRange;
    const auto& h = in.hostTimeRange;
    const bool measured = isValid (m);
    // While measuring, the content spans the host range, stretched to a later measured end;
    // afterwards a non-empty measured range alone counts. With host 0..1000 and measured 200..600,
    // that is 0..1000 while measuring and 200..600 once stopped.
    const Time end = ! measured ? h.end : (measuring || m.end.samples == m.start.samples) ? laterOf (h.end, m.end) : m.end;
    const Time start = (! measuring && measured && m.end.samples > m.start.samples) ? m.start : h.start;
    const Range content = ordered ({ start, end });

    // The previous window, at the measured rate.
    Range window;
    if (isValid (previous.scrollRange))
    {
        const double rate = m.start.sampleRate;
        // Converts by way of seconds: 96000 samples at 48000 Hz are 2 s, or 88200 samples at 44100
        // Hz.
        auto at = [rate] (const Time& t) { return Time { std::llround ((double) t.samples / t.sampleRate * rate), rate }; };
        window = ordered ({ at (previous.scrollRange.start), at (previous.scrollRange.end) });
    }

    const auto& oldContent = previous.contentRange;
    // The old window is worthless after a reset, a change of rate or a measurement that no longer
    // touches the old content. Without a measured range this is true on every call, so the window
    // then starts from the content each time.
    const bool rebuild = in.resetRequested || ! isValid (oldContent) || ! measured
                      || oldContent.start.sampleRate != m.start.sampleRate
                      || (overlaps (m, oldContent) ? content.start.sampleRate != window.start.sampleRate : true);

    auto relativeRange = previous.relativeRange;
    // Rounding a NaN or infinite fraction to an integer has no defined result, so the default
    // fractions are used.
    if (! std::isfinite (relativeRange.start) || ! std::isfinite (relativeRange.end))
        relativeRange = {};

    if (! isValid (window) || rebuild || in.optionChanged)
    {
        if (! isValid (window) || rebuild)
            window = content;
        // Without a content range with a rate, the window starts from the play head.
        if (! isValid (window))
            window = { now, now };
        // Relative display keeps the window's end in place while widening, absolute display its
        // start.
        window = widened (window, in.relative);
        // A mere option change keeps the visible fractions; only a rebuild drops them.
        if (rebuild)
            relativeRange = {};
    }

    const Time reference = measuring ? now : paused ? end : window.end;

    const auto span = lengthOf (window);
    Range detail;
    // With the window 1000..5000 and the fractions 0.25..0.75, the span of 4000 gives 2000..4000.
    // From here on `detail` is moved in samples, independently of the window.
    detail.start = { window.start.samples + std::llround (relativeRange.start * (double) span), window.start.sampleRate };
    detail.end = { detail.start.samples + std::llround ((relativeRange.end - relativeRange.start) * (double) span), window.start.sampleRate };
    detail = ordered (detail);

    if (in.optionChanged && ! measuring)
    {
        if (in.relative)
        {
            if (content.end.isValid())
                moveEndTo (window, content.end);
            // Pulled back only if it sticks out: with the window moved from 0..1000 to -200..800,
            // a detail of 700..900 becomes 600..800.
            if (detail.end.samples > window.end.samples)
                moveEndTo (detail, window.end);
        }
        else if (content.start.isValid())
        {
            moveStartTo (window, content.start);
            if (detail.start.samples < content.start.samples)
                moveStartTo (detail, content.start);
        }
    }

    if (measuring)
    {
        // Remembered so that `detail` can be shifted by the same amount when it is not following.
        const auto windowStartBefore = window.start.samples;
        // Growing content replaces a shorter window; a longer window keeps its length.
        if (lengthOf (window) < lengthOf (content))
            window = content;
        if (in.relative)
            moveEndTo (window, now);
        else if (in.optionChanged && content.start.isValid())
            moveStartTo (window, content.start);

        if (in.follow)
        {
            if (in.relative)
            {
                moveEndTo (detail, now);
            }
            else
            {
                // After a jump, the visible part stays at the jump position until the play head
                // has crossed its length. For a jump to 10000 and a length of 4000, a play head at
                // 11000 gives 10000..14000, and one at 15000 gives 11000..15000.
                const Time afterJump { in.hostTimeAfterJump.samples + lengthOf (detail), in.hostTimeAfterJump.sampleRate };
                const Time target = laterOf (afterJump, now);
                // Stretches the window instead of shifting it; a window that already reaches the
                // target is left alone.
                if (window.end.samples < target.samples)
                {
                    window.end = target;
                    if (target.samples < window.start.samples)
                        window.start = target;
                }
                moveEndTo (detail, target);
            }
        }
        else if (in.optionChanged)
        {
            // Keeps the distance to the window's start: if that moves from 0 to 500, a detail of
            // 200..400 becomes 700..900.
            const auto moved = window.start.samples - windowStartBefore;
            detail.start.samples += moved;
            detail.end.samples += moved;
        }
    }

    AnimationContextRel next;
    next.currentTime = now;
    // Absolute display counts from sample 0 at the host's rate.
    next.referenceTime = in.relative ? reference : Time { 0, in.hostTime.sampleRate };
    next.contentRange = content;
    next.scrollRange = window;
    const auto length = (double) lengthOf (window);
    // An empty window would mean dividing by zero, so it leaves the default fractions. The results
    // are not clamped to 0..1.
    if (length > 0.0)
        next.relativeRange = { (double) (detail.start.samples - window.start.samples) / length,
                               (double) (detail.end.samples - window.start.samples) / length };
    return next;
}
