/*
 * Turns raw pointer and wheel events into the gesture that the time-line arithmetic consumes.
 * track() and trackWheel() record movement, decideDrag() settles once per gesture whether a drag
 * pans or zooms, and applyTo() packs the recorded state and runs the arithmetic on its own copy of
 * the view-port state. An event has to be tracked before it is applied, since deltas and anchor
 * come from the last tracked one.
 */
#include "ui/controllers/TimeLineInteraction.h"

#include <cmath>

namespace
{
int directionOf (int delta, int previous) noexcept
{
    return delta == 0 ? previous : (delta < 0 ? 1 : 2);
}
} // namespace

void TimeLineInteraction::track (const juce::MouseEvent& event, juce::Component& view) noexcept
{
    const auto position = event.getPosition();
    // Taken before the last position is overwritten. After clear() that position is (0, 0), so the
    // first tracked event counts its whole position as movement.
    dragDelta = position - lastPosition;
    dragDirectionX = directionOf (dragDelta.x, dragDirectionX);
    dragDirectionY = directionOf (dragDelta.y, dragDirectionY);
    lastPosition = position;

    // A fraction of the view, wherever the receiving layer lies in it.
    const auto inView = event.getEventRelativeTo (&view).position;
    anchor = { view.getWidth() > 0 ? inView.x / (float) view.getWidth() : 0.0f,
               view.getHeight() > 0 ? inView.y / (float) view.getHeight() : 0.0f };
}

void TimeLineInteraction::trackWheel (const juce::MouseWheelDetails& wheel) noexcept
{
    wheelDelta = { juce::roundToInt (wheel.deltaX * 100.0f), juce::roundToInt (wheel.deltaY * 100.0f) };
    wheelDirectionX = directionOf (wheelDelta.x, wheelDirectionX);
    wheelDirectionY = directionOf (wheelDelta.y, wheelDirectionY);
}

bool TimeLineInteraction::decideDrag (const juce::MouseEvent& event) noexcept
{
    if (source == Source::drag)
        return true;

    const auto down = event.getMouseDownPosition().toFloat();
    const auto now = event.position;
    // The distance is rounded first, so 5.6 pixels already decides and 5.4 does not.
    if ((int) std::nearbyint (down.getDistanceFrom (now)) < dragThreshold)
        return false;

    // The angle is measured from straight down: 0 is down, about 1.57 sideways, about 3.14 up.
    // Moving 10 right and 3 down gives 1.28, inside the band from 45 to 135 degrees, so it pans; 3
    // right and 10 down gives 0.29 and zooms.
    const float angle = std::abs (std::atan2 (std::nearbyint (down.x) - now.x, now.y - std::nearbyint (down.y)));
    source = Source::drag;
    action = (angle >= 0.7853982f && angle < 2.3561945f) ? Action::pan : Action::zoom;
    return true;
}

ViewPortGesture TimeLineInteraction::toGesture (const Options& options) const noexcept
{
    ViewPortGesture gesture;
    gesture.source = (int) source;
    gesture.kind = (int) action;
    gesture.zoomAnchor = anchor.x;
    gesture.firstDelta = { dragDelta.x, dragDelta.y, dragDirectionY };
    gesture.secondDelta = { wheelDelta.x, wheelDelta.y, wheelDirectionY };
    gesture.samplesPerPixel = options.samplesPerPixel;
    gesture.invertX = options.invertX;
    gesture.invertY = options.invertY;
    gesture.limitToContent = options.limitToContent;
    gesture.snapToGrid = options.snap;
    gesture.alignToContentEnd = options.anchorAtContentEnd;
    return gesture;
}

AnimationContextRel TimeLineInteraction::applyTo (AnimationContextRel state, const Options& options) const noexcept
{
    TimeLineViewMath::computeTimeGrid (state, toGesture (options));
    return state;
}

std::int64_t TimeLineInteraction::samplesPerPixelOf (std::int64_t lengthInSamples, int width) noexcept
{
    // 480000 samples over 1000 pixels give 480; a range with fewer than half as many samples as
    // pixels rounds to 0.
    return width > 0 ? std::llround ((double) lengthInSamples * (1.0 / (double) width)) : 0;
}
