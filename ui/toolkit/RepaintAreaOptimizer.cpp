/*
 * Gathers dirty rectangles per action and turns them into one repaint request. `addArea` files a
 * rectangle as pending, a timer tick or `markArea` asks the target to repaint the box around all
 * pending and last painted places, and the paint reports its clip through `updateNamedAreas`,
 * which moves covered entries from pending to painted. Entries that no paint can reach are settled
 * right after the request instead. The target does the geometry: clipping to bounds, converting
 * coordinates and working out which parts other components hide.
 */
#include "ui/toolkit/RepaintAreaOptimizer.h"

#include "ui/toolkit/AlignedTimer.h"

#include <cmath>
#include <map>
#include <optional>

namespace tulmar
{

//==============================================================================
void ComponentTarget::repaint (juce::Rectangle<int> area)
{
    const auto visible = area.getIntersection (getLocalBounds());
    if (visible.getWidth() > 0 && visible.getHeight() > 0)
        component.repaint (visible);
}

juce::Rectangle<int> ComponentTarget::getLocalBounds() const
{
    return { 0, 0, component.getWidth(), component.getHeight() };
}

bool ComponentTarget::isShowingUncovered() const
{
    if (! component.isShowing())
        return false;

    auto* top = component.getTopLevelComponent();
    const auto bounds = top->getLocalArea (&component, getLocalBounds());

    // `getComponentAt` returns the deepest component at a point, so a child lying over a corner
    // hides that corner just as a foreign component does.
    for (auto corner : { bounds.getTopLeft(), bounds.getTopRight(), bounds.getBottomLeft(), bounds.getBottomRight() })
        if (top->getComponentAt (corner) == &component)
            return true;

    return false;
}

juce::Rectangle<int> ComponentTarget::localToTopLevel (juce::Rectangle<int> area) const
{
    return component.localAreaToGlobal (area);
}

juce::Rectangle<int> ComponentTarget::topLevelToLocal (juce::Rectangle<int> area) const
{
    // A null source makes JUCE read the area as screen coordinates, which is what
    // `localToTopLevel` returns.
    return component.getLocalArea (nullptr, area);
}

namespace
{
/** Takes out of `area` (in `parent`'s coordinates, shifted by `offset`) what `parent`'s opaque
    descendants cover, as JUCE leaves them out of a component's own paint. */
void excludeOpaqueDescendants (const juce::Component& parent, juce::RectangleList<int>& area, juce::Point<int> offset)
{
    for (auto* child : parent.getChildren())
    {
        // The bounds of a transformed child do not describe the shape it covers, so its whole
        // branch is left out and the area under it stays reachable.
        if (! child->isVisible() || child->isTransformed())
            continue;
        // An opaque child is taken out whole. Otherwise its children are searched with the offset
        // added up: a child at (10, 5) with an opaque child of its own at (2, 3) takes out a
        // rectangle at (12, 8).
        if (child->isOpaque() && child->getAlpha() >= 1.0f)
            area.subtract (child->getBounds() + offset);
        else
            excludeOpaqueDescendants (*child, area, offset + child->getPosition());
    }
}
} // namespace

juce::RectangleList<int> ComponentTarget::getReachableArea() const
{
    juce::RectangleList<int> reachable (getLocalBounds());
    excludeOpaqueDescendants (component, reachable, {});

    // Each parent cuts it to its bounds and paints its opaque children in front over it.
    const juce::Component* child = &component;
    for (auto* parent = component.getParentComponent(); parent != nullptr && ! reachable.isEmpty();
         child = parent, parent = parent->getParentComponent())
    {
        reachable.clipTo (component.getLocalArea (parent, parent->getLocalBounds()));
        // JUCE keeps children in back-to-front order, so the higher indices are the ones in front
        // of this branch.
        for (int i = parent->getIndexOfChildComponent (child) + 1; i < parent->getNumChildComponents(); ++i)
        {
            const auto* sibling = parent->getChildComponent (i);
            if (sibling->isOpaque() && sibling->isVisible() && ! sibling->isTransformed())
                reachable.subtract (component.getLocalArea (parent, sibling->getBounds()));
        }
    }
    return reachable;
}

//==============================================================================
const juce::Identifier RepaintAreaOptimizer::defaultActionId { "commonRepaintActionId" };

class RepaintAreaOptimizer::Impl final
{
public:
    explicit Impl (std::unique_ptr<RepaintTarget> t) : target (std::move (t)) {}

    // All optimisers of one rate tick together, so that the views' repaints of a tick are
    // painted as one frame.
    AlignedTimer timer { [this] { repaintPending(); } };

    void repaintPending()
    {
        if (target == nullptr)
            return;
        const auto area = getPendingArea();
        if (area.getWidth() > 0 && area.getHeight() > 0)
            target->repaint (area);
        // Comes after the request, because settling removes entries from the box that
        // `getPendingArea` builds.
        settleUnreachable();
    }

    /** After a repaint was asked for: an entry of which the target's own paint can reach nothing
        will never be covered by one, so it counts as painted now (whatever else that repaint
        refreshes, such as children in front, it has been asked for). */
    void settleUnreachable()
    {
        if (pending.empty())
            return;
        const auto reachable = target->getReachableArea();
        for (auto it = pending.begin(); it != pending.end();)
        {
            const auto& [action, area] = *it;
            const auto found = painted.find (action);
            // An entry with neither a new nor an old place adds nothing to the repaint, so it is
            // not settled here. Reaching either place is enough to wait for a real paint.
            const bool contributes = ! area.isEmpty() || (found != painted.end() && ! found->second.isEmpty());
            const bool reached = reachable.intersectsRectangle (area)
                                 || (found != painted.end() && reachable.intersectsRectangle (found->second));
            if (contributes && ! reached)
            {
                // An empty entry leaves the old painted place as it was. The copy must come before
                // the erase, since `action` and `area` refer into the erased node.
                if (! area.isEmpty())
                    painted[action] = area;
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    juce::Rectangle<int> getPendingArea() const
    {
        juce::Rectangle<int> result;
        const auto include = [&result] (juce::Rectangle<int> r)
        {
            if (r.isEmpty())
                return;
            result = result.isEmpty() ? r : result.getUnion (r);
        };

        for (const auto& [action, area] : pending)
        {
            // Old and new place both go in, so that what moved is also wiped where it was: painted
            // (0, 0, 10, 10) and pending (20, 0, 10, 10) give (0, 0, 30, 10).
            if (auto found = painted.find (action); found != painted.end())
                include (found->second);
            include (area);
        }
        return result;
    }

    std::unique_ptr<RepaintTarget> target;
    // An entry may be empty: it then asks only for the action's last painted place to be
    // refreshed.
    std::map<juce::Identifier, juce::Rectangle<int>> pending;
    // The rectangle last covered or settled for each action, kept until the next one replaces it
    // or `clear` is called.
    std::map<juce::Identifier, juce::Rectangle<int>> painted;
    juce::Identifier currentActionId { defaultActionId };
};

//==============================================================================
RepaintAreaOptimizer::RepaintAreaOptimizer (juce::Component& component, float rateHz)
    : RepaintAreaOptimizer (std::make_unique<ComponentTarget> (component), rateHz)
{
}

RepaintAreaOptimizer::RepaintAreaOptimizer (std::unique_ptr<RepaintTarget> target, float rateHz)
    : impl (std::make_unique<Impl> (std::move (target)))
{
    setRate (rateHz);
}

RepaintAreaOptimizer::~RepaintAreaOptimizer() = default;

void RepaintAreaOptimizer::setRate (float rateHz)
{
    // std::nearbyint rounds half to even in the default rounding mode.
    const auto rounded = std::isfinite (rateHz) ? std::nearbyint (rateHz) : (rateHz > 0 ? 1000.0f : 0.0f);
    // A rate of 30 gives a period of 33 ms, and 2.5 rounds to 2 and gives 500 ms. Positive
    // infinity counts as 1000, while NaN and negative infinity become 0 and stop the timer.
    const int perSecond = (int) juce::jlimit (0.0f, 1000.0f, rounded);

    if (perSecond <= 0)
        impl->timer.stopTimer();
    else
        impl->timer.startTimer (juce::jmax (1, 1000 / perSecond));
}

float RepaintAreaOptimizer::getRate() const
{
    // Derived from the whole-millisecond period, so it can differ from the rate that was set: 30
    // Hz runs at 33 ms and reads back as about 30.3.
    const int period = getTimerPeriodMs();
    return period > 0 ? 1000.0f / (float) period : 0.0f;
}

int RepaintAreaOptimizer::getTimerPeriodMs() const
{
    return impl->timer.getTimerInterval();
}

bool RepaintAreaOptimizer::isTimerRunning() const
{
    return impl->timer.isTimerRunning();
}

void RepaintAreaOptimizer::setCurrentActionId (const juce::Identifier& action)
{
    impl->currentActionId = action;
}

const juce::Identifier& RepaintAreaOptimizer::getCurrentActionId() const
{
    return impl->currentActionId;
}

void RepaintAreaOptimizer::resetCurrentActionId()
{
    impl->currentActionId = defaultActionId;
}

void RepaintAreaOptimizer::addArea (juce::Rectangle<int> area)
{
    if (impl->target == nullptr)
        return;

    // Made before the clipping, so that something that moved entirely out of bounds still gets its
    // old place repainted.
    auto& entry = impl->pending[impl->currentActionId];
    const auto clip = area.getIntersection (impl->target->getLocalBounds());
    if (clip.getWidth() <= 0 || clip.getHeight() <= 0)
        return;

    // Several changes of one action before a covering paint grow into one box.
    entry = entry.isEmpty() ? clip : entry.getUnion (clip);
}

juce::Rectangle<int> RepaintAreaOptimizer::getPendingArea() const
{
    return impl->getPendingArea();
}

void RepaintAreaOptimizer::updateNamedAreas (const juce::Graphics& g)
{
    updateNamedAreas (g.getClipBounds());
}

void RepaintAreaOptimizer::updateNamedAreas (juce::Rectangle<int> clip)
{
    auto& pending = impl->pending;
    auto& painted = impl->painted;
    if (pending.empty())
        return;

    // Covered: what of the area a paint can reach lies inside the clip. The rest of it (outside a
    // parent, under an opaque component in front) no clip will ever hold.
    std::optional<juce::RectangleList<int>> reachable;
    // The reachable area is worked out at most once per call, and only when some entry is not
    // simply inside the clip. For example, an area 100 wide of which a parent shows the left 80 is
    // covered by a clip of those 80.
    const auto covered = [&] (juce::Rectangle<int> area)
    {
        if (clip.contains (area))
            return true;
        if (! reachable.has_value() && impl->target != nullptr)
            reachable = impl->target->getReachableArea();
        juce::RectangleList<int> left (area);
        if (reachable.has_value())
            left.clipTo (*reachable);
        left.subtract (clip);
        return left.isEmpty();
    };

    for (auto it = pending.begin(); it != pending.end();)
    {
        const auto& [action, area] = *it;
        const bool wasPaintedBefore = painted.count (action) != 0;

        if (! area.isEmpty() && covered (area))
        {
            // Stored before the erase, which ends the life of the node that `area` refers to.
            painted[action] = area;
            it = pending.erase (it);
        }
        else if (area.isEmpty() && wasPaintedBefore)
        {
            it = pending.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void RepaintAreaOptimizer::clear()
{
    impl->pending.clear();
    impl->painted.clear();
}

void RepaintAreaOptimizer::moveAreas (juce::Point<int> offset)
{
    const auto bounds = impl->target != nullptr ? impl->target->getLocalBounds() : juce::Rectangle<int>();
    // Both sets move together, as the next repaint box joins them and must not mix positions from
    // before and after the scroll. What leaves the bounds becomes empty.
    for (auto* areas : { &impl->pending, &impl->painted })
        for (auto& [action, area] : *areas)
            if (! area.isEmpty())
                area = (area + offset).getIntersection (bounds);
}

void RepaintAreaOptimizer::markArea (const juce::Identifier& action, juce::Rectangle<int> area)
{
    setCurrentActionId (action);
    // Goes back to the default action, not to one chosen earlier with `setCurrentActionId`; such a
    // choice does not outlast this call.
    const auto restore = [this] { resetCurrentActionId(); };

    try
    {
        addArea (area);
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();

    // With the timer running, the request is left to the next tick, which joins it with other
    // changes.
    if (! isTimerRunning())
        repaintPending();
}

void RepaintAreaOptimizer::repaintPending()
{
    impl->repaintPending();
}

} // namespace tulmar
