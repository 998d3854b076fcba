#pragma once

#include "engine/base/AnimationContextRel.h"

#include <array>
#include <cstdint>

/** One zoom or pan request of a history view's mouse controller. */
struct ViewPortGesture
{
    /** A mouse movement in pixels; direction 1 makes grid snapping round up. */
    struct Delta
    {
        int dx = 0;
        int dy = 0;
        int direction = 0;
    };

    /** 0 uses `firstDelta`, 1 `secondDelta`, anything else no movement. */
    int source = 0;
    /** 1 zoom, 2 pan; anything else only re-normalises. */
    int kind = 0;
    /** Share of a zoom's growth taken at the window's start (0 grows only the end). */
    float zoomAnchor = 0.0f;
    Delta firstDelta;
    Delta secondDelta;
    /** Samples of the frame per pixel of the view. */
    std::int64_t samplesPerPixel = 0;
    bool invertX = false;
    bool invertY = false;
    /** The window may not be longer than the content. */
    bool limitToContent = false;
    /** A zoomed window's length is rounded to whole grid steps. */
    bool snapToGrid = false;
    /** A rebuilt frame puts the window at the end of the content instead of its start. */
    bool alignToContentEnd = false;
};

/** The time-axis arithmetic of the history view: the visible window of a view-port state and the
    effect of one gesture on it. Pure functions; sample positions, rates in Hz, lengths in seconds
    where named so. */
namespace TimeLineViewMath
{

/** The window lengths the history view offers, in seconds. */
inline constexpr std::array<double, 8> standardWindowSpansInSeconds { 1, 5, 10, 20, 30, 60, 300, 3600 };

/** The grid step for a window of the given length, both in seconds. */
double getGridStepInSeconds (double windowLengthInSeconds) noexcept;

/** The part of `scrollRange` that `relativeRange` selects, at the rate of the scroll range's start,
    ordered. */
Audio::TimeRange getVisibleRange (const AnimationContextRel& context) noexcept;

/** Applies one gesture: moves or resizes the window (optionally snapped to the grid, limited to the
    content, to 24 hours and to at least one second) and keeps it inside the frame, changing only
    `scrollRange` and `relativeRange`. Nothing changes when a rate in the state is below 1. Returns
    the relative start of the window. */
double computeTimeGrid (AnimationContextRel& context, const ViewPortGesture& gesture) noexcept;

} // namespace TimeLineViewMath
