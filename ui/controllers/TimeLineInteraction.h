#pragma once

#include "engine/base/TimeLineViewMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The pointer and gesture state that the history views' mouse controllers share: where the
    pointer was, how it moved since the previous event, which gesture a drag has become, and the
    last wheel movement. It turns that state into one `ViewPortGesture` and applies it to a
    view-port state. Message thread (a value owned by one controller).

    @code
    interaction.track (event, view);
    if (interaction.decideDrag (event))
        animationContext = interaction.apply (animationContext.get(), view.getWidth(), options);
    @endcode */
struct TimeLineInteraction
{
    enum class Source : int
    {
        drag = 0,
        wheel = 1,
        none = 3
    };

    enum class Action : int
    {
        none = 0,
        zoom = 1,
        pan = 2
    };

    /** How one application is built, beside the state above. */
    struct Options
    {
        /** Samples of the view-port state's range that one pixel stands for. */
        std::int64_t samplesPerPixel = 0;
        bool invertX = true;
        bool invertY = true;
        bool limitToContent = false;
        bool snap = false;
        /** "showRelativeTime": a rebuilt overview span ends at the content's end. */
        bool anchorAtContentEnd = false;
    };

    /** A drag shorter than this, in pixels, decides nothing yet. */
    static constexpr int dragThreshold = 6;

    Source source = Source::none;
    Action action = Action::none;
    juce::Point<int> lastPosition;
    /** The pointer as a fraction of the view's width and height. */
    juce::Point<float> anchor;
    juce::Point<int> dragDelta;
    /** 1 when the last non-zero movement on that axis was negative (up, left), 2 when positive. */
    int dragDirectionY = 0;
    int dragDirectionX = 0;
    /** The last wheel movement x 100. */
    juce::Point<int> wheelDelta;
    int wheelDirectionY = 0;
    int wheelDirectionX = 0;

    /** Back to no gesture, every field 0. */
    void clear() noexcept { *this = {}; }

    /** The bookkeeping of every pointer event: the movement since the previous event, its
        directions, the new last position and the anchor. The anchor is the pointer's position
        within `view` (whichever of its layers received the event) as a fraction of its size. */
    void track (const juce::MouseEvent& event, juce::Component& view) noexcept;

    /** Records a wheel movement (the deltas x 100, their directions). */
    void trackWheel (const juce::MouseWheelDetails& wheel) noexcept;

    /** Decides a drag gesture once the pointer is `dragThreshold` pixels from where it was
        pressed: a mostly horizontal drag pans, a mostly vertical one zooms (exactly diagonal:
        downwards pans, upwards zooms). Returns false while no gesture is decided and nothing
        should be applied; a gesture decided earlier stays as it is. */
    bool decideDrag (const juce::MouseEvent& event) noexcept;

    /** The gesture that `applyTo` passes to the time-line arithmetic. */
    ViewPortGesture toGesture (const Options& options) const noexcept;

    /** `state` with the gesture applied (only its overview span and relative range change). */
    AnimationContextRel applyTo (AnimationContextRel state, const Options& options) const noexcept;

    /** A notched wheel's step is repeated without movement this long after it (to snap). */
    static constexpr int wheelRepeatDelayMs = 200;

    /** Calls `controller.mouseWheelMove` with a copy of `event` and no movement after
        `wheelRepeatDelayMs`, unless the controller or the event's components are gone by then. */
    template <typename Controller>
    static void repeatWheelWithoutMovement (Controller& controller, const juce::MouseEvent& event)
    {
        juce::WeakReference<Controller> self (&controller);
        juce::Component::SafePointer<juce::Component> eventComponent (event.eventComponent);
        juce::Component::SafePointer<juce::Component> originalComponent (event.originalComponent);
        juce::Timer::callAfterDelay (wheelRepeatDelayMs, [self, eventComponent, originalComponent, event]
        {
            if (auto* c = self.get(); c != nullptr && eventComponent != nullptr && originalComponent != nullptr)
                c->mouseWheelMove (event, juce::MouseWheelDetails {});
        });
    }

    /** Samples per pixel of a range `lengthInSamples` long over `width` pixels; 0 without width. */
    static std::int64_t samplesPerPixelOf (std::int64_t lengthInSamples, int width) noexcept;
};
