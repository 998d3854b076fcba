/*
 * Turns a pan or zoom gesture into a new visible window. The stored fractions are first resolved
 * to samples within the scroll range, the gesture is applied to those samples, and the result is
 * written back as fractions of the frame. A pan keeps the window's length, while a zoom changes
 * it, passes it through snapping and the length limits, and then fits the window into the frame or
 * rebuilds the frame from it.
 */
#include "engine/base/TimeLineViewMath.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace TimeLineViewMath
{

namespace
{
constexpr double maxWindowInSeconds = 86400.0;
constexpr double minWindowInSeconds = 1.0;
// Measured in grid steps: a length this close to a whole number of steps goes there whatever the
// zoom direction.
constexpr double snapTolerance = 0.1;

/** A window of `lengthInSamples` at `rate`, centred on `centre`. */
Audio::TimeRange centredWindow (std::int64_t lengthInSamples, std::int64_t centre, double rate)
{
    return Audio::TimeRange::centredOn ({ { 0, rate }, { lengthInSamples, rate } }, centre, rate);
}

std::int64_t lengthOf (const Audio::TimeRange& r) noexcept { return r.end.samples - r.start.samples; }
} // namespace

double getGridStepInSeconds (double t) noexcept
{
    if (t < 10.0)
        return 1.0;
    if (t < 30.0)
        return 5.0;
    if (t < 60.0)
        return 10.0;
    if (t < 600.0)
        return 60.0;
    if (t < 1800.0)
        return 300.0;
    if (t < 3600.0)
        return 600.0;
    return 3600.0;
}

Audio::TimeRange getVisibleRange (const AnimationContextRel& context) noexcept
{
    const auto& frame = context.scrollRange;
    const auto [a, b] = context.relativeRange;
    const auto span = (double) lengthOf (frame);
    // Relative 0.25 to 0.75 of a frame from 1000 to 5000 gives start 2000 and length 2000, so the
    // window ends at 4000.
    const auto start = frame.start.samples + std::llround (a * span);
    const auto length = std::llround ((b - a) * span);
    const double rate = frame.start.sampleRate;

    Audio::TimeRange result { { start, rate }, { start + length, rate } };
    if (length < 0)
        std::swap (result.start, result.end);
    return result;
}

double computeTimeGrid (AnimationContextRel& context, const ViewPortGesture& gesture) noexcept
{
    const auto content = context.contentRange;
    auto frame = context.scrollRange;
    const auto visible = getVisibleRange (context);

    for (const auto& t : { content.start, content.end, frame.start, frame.end, visible.start, visible.end })
        if (t.sampleRate < 1.0)
            return context.relativeRange.start;

    // The panning and fitting below compare raw sample positions, so content and frame need to be
    // at this rate too.
    const double r = visible.start.sampleRate;
    const auto vs = visible.start.samples;
    const auto ve = visible.end.samples;

    ViewPortGesture::Delta delta;
    if (gesture.source == 0)
        delta = gesture.firstDelta;
    else if (gesture.source == 1)
        delta = gesture.secondDelta;
    const std::int64_t dxS = (std::int64_t) (gesture.invertX ? -delta.dx : delta.dx) * gesture.samplesPerPixel;
    const std::int64_t dyS = (std::int64_t) (gesture.invertY ? -delta.dy : delta.dy) * gesture.samplesPerPixel;

    Audio::TimeRange window = visible;

    if (gesture.kind == 2)
    {
        auto e = vs + dxS;
        auto g = ve + dxS;
        if (g < e)
            std::swap (e, g);
        // Both ends shift by the overshoot, which keeps the length: in a frame starting at 0, a
        // window moved to -50..150 becomes 0..200.
        if (e < frame.start.samples)
        {
            g += frame.start.samples - e;
            e = frame.start.samples;
        }
        else if (g > frame.end.samples)
        {
            e -= g - frame.end.samples;
            g = frame.end.samples;
        }
        window = { { e, r }, { g, r } };
    }
    else if (gesture.kind == 1)
    {
        const auto l = ve - vs;
        auto v = dyS;
        // A shrink by more than half the window is held to half, so the length cannot turn
        // negative: length 100 with dyS -80 gives -80 - (-60 >> 1) = -50. A growth past the same
        // threshold is enlarged instead, dyS 80 giving 110.
        if (l < 2 * std::llabs (dyS))
            v = dyS - ((l - 2 * std::llabs (dyS)) >> 1);
        // The end takes whatever the rounded start share leaves, so the length changes by exactly
        // v.
        const auto d = (std::int64_t) std::llroundf ((float) v * gesture.zoomAnchor);
        auto e = vs - d;
        auto g = ve + (v - d);
        if (g < e)
            std::swap (e, g);
        window = { { e, r }, { g, r } };

        // Windows rebuilt below are centred on the middle of the window before the gesture, so the
        // zoom anchor no longer affects their place.
        const auto centre = vs + std::llround ((double) (ve - vs) * 0.5);
        auto seconds = [&] { return (double) lengthOf (window) / r; };

        if (gesture.snapToGrid)
        {
            const double t = seconds();
            const double step = getGridStepInSeconds (t);
            const auto stepSamples = std::llround (step * r);
            // At 12.3 s the step is 5 s and q is 2.46, so direction 1 gives 15 s and any other 10
            // s. At 10.3 s, q is 2.06, near enough to 2 to give 10 s either way.
            const double q = t / ((double) stepSamples / r);
            const double nearest = std::nearbyint (q);
            double n = std::abs (nearest - q) < snapTolerance ? nearest
                                                              : (delta.direction == 1 ? std::ceil (q) : std::floor (q));
            // A window shorter than one step could otherwise round down to no length.
            if (n < 1.0)
                n = 1.0;
            window = centredWindow (std::llround ((double) stepSamples * n), centre, r);
        }

        const double contentSeconds = (double) lengthOf (content) / content.end.sampleRate;
        if (gesture.limitToContent && seconds() > contentSeconds)
            window = centredWindow (std::llround (contentSeconds * r), centre, r);
        if (seconds() > maxWindowInSeconds)
            window = centredWindow (std::llround (maxWindowInSeconds * r), centre, r);
        // This limit comes last and so wins: content of half a second still gets a one-second
        // window.
        if (seconds() < minWindowInSeconds)
            window = centredWindow (std::llround (minWindowInSeconds * r), centre, r);

        const auto w = lengthOf (window);
        // A window that fits is only shifted. Otherwise the frame becomes the window itself, laid
        // at one end of the content, and the relative range comes out as 0 to 1.
        if (w <= lengthOf (frame) && lengthOf (frame) <= lengthOf (content))
        {
            if (window.end.samples > frame.end.samples)
            {
                const auto shift = window.end.samples - frame.end.samples;
                window.start.samples -= shift;
                window.end.samples -= shift;
            }
            if (window.start.samples < frame.start.samples)
            {
                const auto shift = frame.start.samples - window.start.samples;
                window.start.samples += shift;
                window.end.samples += shift;
            }
        }
        else
        {
            if (gesture.alignToContentEnd)
                frame = { { content.end.samples - w, r }, content.end };
            else
                frame = { content.start, { content.start.samples + w, r } };
            window = frame;
        }
    }

    context.scrollRange = frame;
    const auto frameLength = (double) lengthOf (frame);
    // A frame without length cannot express a window; show all of it rather than store NaN.
    if (frameLength != 0.0)
        context.relativeRange = { (double) (window.start.samples - frame.start.samples) / frameLength,
                                  (double) (window.end.samples - frame.start.samples) / frameLength };
    else
        context.relativeRange = { 0.0, 1.0 };
    return context.relativeRange.start;
}

} // namespace TimeLineViewMath
