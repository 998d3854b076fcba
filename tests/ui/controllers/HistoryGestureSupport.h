#pragma once

// What the tests of the history views' mouse controllers share: times at 48 kHz, view-port
// states, synthetic mouse events, and a main history view with the layers the controllers feed.

#include "engine/base/TimeLineViewMath.h"
#include "support/MessageLoop.h"
#include "ui/history/GridLayer.h"
#include "ui/history/InspectionLayer.h"
#include "ui/history/LayeredTimeLineView.h"
#include "ui/history/TimePositionLayer.h"
#include "ui/history/ViewPortLayer.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvala::test
{

constexpr double historyRate = 48000.0;

inline Audio::Time at (double seconds) { return { std::llround (seconds * historyRate), historyRate }; }
inline Audio::TimeRange span (double from, double to) { return { at (from), at (to) }; }
inline double secondsOf (const Audio::TimeRange& r) { return (double) (r.end.samples - r.start.samples) / r.end.sampleRate; }

inline AnimationContextRel viewPortOf (Audio::TimeRange content, Audio::TimeRange scroll, double r0, double r1)
{
    AnimationContextRel state;
    state.currentTime = content.end;
    state.referenceTime = content.start;
    state.contentRange = content;
    state.scrollRange = scroll;
    state.relativeRange = { r0, r1 };
    return state;
}

inline Audio::TimeRange shownRange (const AnimationContextRel& state) { return TimeLineViewMath::getVisibleRange (state); }

/** A mouse event on `component` at `position`, pressed at `down`. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::Point<float> down,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, down, now, clicks, position != down);
}

/** A wheel movement. */
inline juce::MouseWheelDetails wheelOf (float dx, float dy, bool smooth)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = dx;
    wheel.deltaY = dy;
    wheel.isSmooth = smooth;
    return wheel;
}

/** A history view 600 x 200 with the layers the controllers feed. */
struct HistoryViewFixture
{
    HistoryViewFixture()
    {
        ensureJuceStarted();
        view.addLayer (std::make_unique<GridLayer> (HistoryLayerKeys::gridHidingTimeLabels));
        view.addLayer (std::make_unique<GridLayer> (HistoryLayerKeys::gridTimeLabelsOnly));
        view.addLayer (std::make_unique<TimePositionLayer> (HistoryLayerKeys::playHeadPosition));
        view.addLayer (std::make_unique<InspectionLayer> (HistoryLayerKeys::inspection));
        view.addLayer (std::make_unique<ViewPortLayer> (HistoryLayerKeys::subRegion));
        view.setSize (600, 200);
    }

    LayeredTimeLineView::LayerBaseView& layer (const juce::Identifier& id) { return *view.findLayer (id); }

    LayeredTimeLineView view;
};

} // namespace orvala::test
