/*
 * Carries a changed value to the screen: values are compared in their transformed form, the area
 * showing a changed one is marked with the repaint optimiser, and the next paint updates the
 * optimiser's named areas before drawing. The transform chain is a singly linked list in which
 * each step owns the next. The layout, style and paint hooks of derived views are all run through
 * guardedOnce.
 */
#include "ui/views/ComponentView.h"

#include "engine/base/FailureReport.h"

#include <cmath>
#include <limits>

ComponentView::ValueTransform::~ValueTransform() = default;

juce::var ComponentView::ValueTransform::applyChain (const ValueTransform* first, ViewValueIdentifier id, const juce::var& value)
{
    juce::var result = value;
    // Each applicable step receives the result of the one before, so order matters: adding 1 and
    // then doubling turns 3 into 8, the reverse order into 7.
    for (auto* t = first; t != nullptr; t = t->getNext())
        if (t->appliesTo (id))
            result = t->transform (id, result);
    return result;
}

//==============================================================================
const juce::Identifier ComponentView::allActionId { "ALL" };
const juce::Identifier ComponentView::updateAllActionId { "updateAll" };

ComponentView::ComponentView()
{
    // The starting scale spans the whole finite float range, so no finite float counts as below it
    // until a real scale is set.
    scaleDescription.addPoint ({ std::numeric_limits<float>::lowest(), 0.0f });
    scaleDescription.addPoint ({ std::numeric_limits<float>::max(), 1.0f });
    setOpaque (true);
}

ComponentView::~ComponentView() = default;

void ComponentView::setScaleDescription (const tulmar::ScaleDescription& description)
{
    if (description == scaleDescription)
        return;

    // Stored before the hook runs, because overrides read the new scale through
    // getScaleDescription.
    scaleDescription = description;
    scaleDescriptionChanged();
}

void ComponentView::addValueTransform (std::unique_ptr<ValueTransform> transform)
{
    if (transform == nullptr)
        return;

    if (valueTransform == nullptr)
    {
        valueTransform = std::move (transform);
    }
    else
    {
        auto* last = valueTransform.get();
        // Walks to the step without a successor, which then takes ownership of the new one;
        // earlier steps keep their place and their addresses.
        while (last->next != nullptr)
            last = last->next.get();
        last->next = std::move (transform);
    }
    valueTransformChanged();
}

juce::var ComponentView::applyValueTransforms (ViewValueIdentifier id, const juce::var& value) const
{
    return ValueTransform::applyChain (valueTransform.get(), id, value);
}

void ComponentView::markArea (const juce::Identifier& action, juce::Rectangle<int> area)
{
    repaintOptimizer.markArea (action, area);
}

void ComponentView::markAll (const juce::Identifier& action)
{
    markArea (action, { 0, 0, getWidth(), getHeight() });
}

bool ComponentView::valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming)
{
    if (valueTransform == nullptr)
        return AbstractView::valueDiffers (id, stored, incoming);

    // Comparing the transformed forms ignores changes that cannot be seen: if the chain limits
    // values to at most 0, going from 3 to 5 is no difference.
    return applyValueTransforms (id, stored) != applyValueTransforms (id, incoming);
}

namespace
{
/** `juce::Component::isShowing` without its last question, whether the window is minimised,
    which is a round trip to the window system: asked for every changed value, it was one of the
    editor's larger costs. A minimised window is painted whole when it comes back. */
bool isShownOnDesktop (const juce::Component& component)
{
    const juce::Component* top = &component;

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    // The loop ends with a null pointer, so top holds the last component visited. A visible tree
    // that has not been placed on the desktop gives false here.
    return top->isOnDesktop();
}
} // namespace

void ComponentView::valueChanged (ViewValueIdentifier id)
{
    if (! isShownOnDesktop (*this))
        return;

    // Both values are passed as void, so an override of getValueArea must return the full area for
    // the identifier here and not rely on the old and new value.
    const auto area = roundArea (getValueArea (id, {}, {}));
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    markArea (id.getIdentifier(), area);
}

juce::Rectangle<float> ComponentView::getValueArea (ViewValueIdentifier, const juce::var&, const juce::var&)
{
    return {};
}

juce::Rectangle<int> ComponentView::roundArea (juce::Rectangle<float> area)
{
    // An unusable area becomes an empty rectangle, which valueChanged then skips.
    if (! (area.isFinite() && std::abs (area.getRight()) < 1.0e9f && std::abs (area.getBottom()) < 1.0e9f))
        return {};

    // The edges are rounded, not the size, so neighbours that share an edge still meet. For x =
    // 10.4 and width 5.3 the edges are 10 and 16, giving a width of 6, where rounding the width
    // alone would give 5.
    const int left = juce::roundToInt (area.getX());
    const int top = juce::roundToInt (area.getY());
    const int right = juce::roundToInt (area.getX() + area.getWidth());
    const int bottom = juce::roundToInt (area.getY() + area.getHeight());
    return { left, top, right - left, bottom - top };
}

void ComponentView::resized()
{
    // The hook runs before the optimiser is cleared, so areas it marks itself are dropped as well.
    Audio::guardedOnce ("view layout", [this] { afterResized(); });
    // The whole view is repainted after a resize in any case.
    repaintOptimizer.clear();
}

void ComponentView::lookAndFeelChanged()
{
    Audio::guardedOnce ("view style", [this] { afterLookAndFeelChanged(); });
}

void ComponentView::paint (juce::Graphics& g)
{
    // Runs ahead of paintView and outside its guard, so areas marked while painting come after
    // this update.
    repaintOptimizer.updateNamedAreas (g);
    Audio::guardedOnce ("view paint", [this, &g] { paintView (g); });
}
