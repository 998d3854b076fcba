#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tulmar
{

/** What a `RepaintAreaOptimizer` draws through: one component's repaint and coordinates. */
class RepaintTarget
{
public:
    virtual ~RepaintTarget() = default;

    /** Repaints the part of `area` (local coordinates) that lies inside the target. */
    virtual void repaint (juce::Rectangle<int> area) = 0;
    /** (0, 0, width, height). */
    virtual juce::Rectangle<int> getLocalBounds() const = 0;
    /** True when the target is showing and is the visible component at one of its corners. */
    virtual bool isShowingUncovered() const = 0;
    /** Local coordinates to the space that holds the top-level component. */
    virtual juce::Rectangle<int> localToTopLevel (juce::Rectangle<int> area) const = 0;
    /** The reverse of `localToTopLevel`. */
    virtual juce::Rectangle<int> topLevelToLocal (juce::Rectangle<int> area) const = 0;
    /** The part of the local bounds that a paint of the target can draw into (local
        coordinates); by default the whole of them. */
    virtual juce::RectangleList<int> getReachableArea() const { return { getLocalBounds() }; }
};

/** The `RepaintTarget` of one `juce::Component`, held by plain pointer: the component owns the
    optimiser that owns this target, so it outlives it. */
class ComponentTarget final : public RepaintTarget
{
public:
    explicit ComponentTarget (juce::Component& component) : component (component) {}

    void repaint (juce::Rectangle<int> area) override;
    juce::Rectangle<int> getLocalBounds() const override;
    bool isShowingUncovered() const override;
    juce::Rectangle<int> localToTopLevel (juce::Rectangle<int> area) const override;
    juce::Rectangle<int> topLevelToLocal (juce::Rectangle<int> area) const override;
    /** The local bounds cut to every parent's bounds, without what the opaque components in
        front of the component or of one of its parents cover and without its opaque
        descendants: JUCE leaves all of these out of the component's paints. */
    juce::RectangleList<int> getReachableArea() const override;

private:
    juce::Component& component;
};

/** Collects the dirty rectangles of one component per repaint action (a named kind of change)
    and repaints their bounding box at a fixed rate, instead of once per change. Per action it
    remembers the rectangle that a paint last covered, so the next repaint of that action covers
    the old and the new place of what moves. With a rate of 0 there is no timer: `markArea`
    repaints at once. Every pending area ends: at the first paint that covers what of it the
    target can show, or at once when it can show none of it. All optimisers of one rate tick
    together (`AlignedTimer`), so that the views' repaints of a tick are painted as one frame.

    Message thread only; nothing is locked. A view owns one and calls `updateNamedAreas` first in
    its paint.

    @code
    RepaintAreaOptimizer optimiser (myComponent, 30.0f);
    optimiser.markArea (juce::Identifier ("numberDisplay"), numberBounds);
    // in myComponent.paint (g): optimiser.updateNamedAreas (g); then draw.
    @endcode */
class RepaintAreaOptimizer
{
public:
    /** The action that `addArea` files under outside an action: "commonRepaintActionId". */
    static const juce::Identifier defaultActionId;

    /** Targets `component`, which must outlive the optimiser; `rateHz` as in `setRate`. */
    RepaintAreaOptimizer (juce::Component& component, float rateHz);
    /** Draws through `target` (tests use their own). */
    RepaintAreaOptimizer (std::unique_ptr<RepaintTarget> target, float rateHz);
    virtual ~RepaintAreaOptimizer();

    /** Rounds the rate to the nearest integer N (ties to even). N >= 1 runs the timer with a
        period of 1000 / N ms (integer division, at least 1 ms); N <= 0 stops it. */
    void setRate (float rateHz);
    /** 1000 / the timer period while the timer runs, else 0. */
    float getRate() const;
    /** The timer period in ms, 0 when the timer is stopped. */
    int getTimerPeriodMs() const;
    bool isTimerRunning() const;

    void setCurrentActionId (const juce::Identifier& action);
    const juce::Identifier& getCurrentActionId() const;
    /** Back to `defaultActionId`. */
    void resetCurrentActionId();

    /** Files `area` (local coordinates), cut to the target's bounds, under the current action;
        the action's entry is made even when nothing of the area is left. */
    void addArea (juce::Rectangle<int> area);

    /** What a repaint must cover now: the bounding box of each pending action's pending area and
        the area last painted for it. (0, 0, 0, 0) when nothing is pending. */
    juce::Rectangle<int> getPendingArea() const;

    /** Bookkeeping at the start of a paint, with the paint's clip bounds: each pending area whose
        reachable part (see `RepaintTarget::getReachableArea`) lies wholly inside the clip becomes
        its action's painted area and leaves the pending set. An area of which the clip leaves out
        a reachable part stays pending, so the next repaint still covers it; what no paint can
        reach keeps nothing pending. An empty entry of an action painted before is dropped. */
    void updateNamedAreas (const juce::Graphics& g);
    void updateNamedAreas (juce::Rectangle<int> clip);

    /** Forgets every pending and painted area (views call it after a resize). */
    void clear();

    /** Moves every pending and painted area by `offset`, cut to the target's bounds: for a
        target whose shown pixels were moved (scrolled) as a whole. */
    void moveAreas (juce::Point<int> offset);

    /** One repaint action: sets `action` as the current action, adds `area`, restores the
        default action (also when adding throws) and, when the timer is stopped, repaints the
        pending area at once. */
    void markArea (const juce::Identifier& action, juce::Rectangle<int> area);

    /** Repaints the pending area through the target when it is not empty; then each area of
        which the target's paint can reach nothing counts as painted, since no paint will ever
        cover it. The timer's ticks do the same. */
    void repaintPending();

    class Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (RepaintAreaOptimizer)
};

} // namespace tulmar
