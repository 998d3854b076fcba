#include "ui/toolkit/RepaintAreaOptimizer.h"

#include <cmath>
#include <map>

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
    return component.getLocalArea (nullptr, area);
}

//==============================================================================
const juce::Identifier RepaintAreaOptimizer::defaultActionId { "commonRepaintActionId" };

class RepaintAreaOptimizer::Impl final : public juce::Timer
{
public:
    explicit Impl (std::unique_ptr<RepaintTarget> t) : target (std::move (t)) {}
    ~Impl() override { stopTimer(); }

    void timerCallback() override
    {
        const auto area = getPendingArea();
        if (area.getWidth() > 0 && area.getHeight() > 0)
            target->repaint (area);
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
            if (auto found = painted.find (action); found != painted.end())
                include (found->second);
            include (area);
        }
        return result;
    }

    std::unique_ptr<RepaintTarget> target;
    std::map<juce::Identifier, juce::Rectangle<int>> pending;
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
    const int perSecond = (int) juce::jlimit (0.0f, 1000.0f, rounded);

    if (perSecond <= 0)
        impl->stopTimer();
    else
        impl->startTimer (juce::jmax (1, 1000 / perSecond));
}

float RepaintAreaOptimizer::getRate() const
{
    const int period = getTimerPeriodMs();
    return period > 0 ? 1000.0f / (float) period : 0.0f;
}

int RepaintAreaOptimizer::getTimerPeriodMs() const
{
    return impl->isTimerRunning() ? impl->getTimerInterval() : 0;
}

bool RepaintAreaOptimizer::isTimerRunning() const
{
    return impl->isTimerRunning();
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

    auto& entry = impl->pending[impl->currentActionId];
    const auto clip = area.getIntersection (impl->target->getLocalBounds());
    if (clip.getWidth() <= 0 || clip.getHeight() <= 0)
        return;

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

    for (auto it = pending.begin(); it != pending.end();)
    {
        const auto& [action, area] = *it;
        const bool wasPaintedBefore = painted.count (action) != 0;

        if (! area.isEmpty() && clip.contains (area))
        {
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

void RepaintAreaOptimizer::markArea (const juce::Identifier& action, juce::Rectangle<int> area)
{
    setCurrentActionId (action);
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

    if (! isTimerRunning())
        repaintPending();
}

void RepaintAreaOptimizer::repaintPending()
{
    const auto area = getPendingArea();
    if (area.getWidth() > 0 && area.getHeight() > 0 && impl->target != nullptr)
        impl->target->repaint (area);
}

} // namespace tulmar
