#include "ui/history/LayeredTimeLineView.h"

#include <algorithm>
#include <cmath>

const juce::Identifier LayeredTimeLineView::ViewableIDs::timeRange { "timeRange" };
const juce::Identifier LayeredTimeLineView::LayerBaseView::ViewableIDs::timeRange { "timeRange" };
const juce::Identifier LayeredTimeLineView::LayerBaseView::genericID { "generic" };
const juce::Identifier LayeredTimeLineView::repaintActionId { "LayeredTimeLineView" };

namespace
{
Audio::TimeRange toRange (const juce::var& v)
{
    return juce::VariantConverter<Audio::TimeRange>::fromVar (v);
}

bool isValid (const Audio::TimeRange& r) noexcept
{
    return r.start.isValid() && r.end.isValid();
}
} // namespace

int LayeredTimeLineView::roundToPixel (double position) noexcept
{
    return std::isnan (position) ? 0 : (int) std::nearbyint (juce::jlimit (-1.0e8, 1.0e8, position));
}

//==================================================================================================
LayeredTimeLineView::LayerBaseView::LayerBaseView (const juce::Identifier& layerIdentifier)
    : identifier (layerIdentifier)
{
    addViewableIDs ({ ViewableIDs::timeRange });
    setOpaque (false);
}

LayeredTimeLineView::LayerBaseView::~LayerBaseView() = default;

juce::Rectangle<int> LayeredTimeLineView::LayerBaseView::getRepaintArea()
{
    return getLocalBounds();
}

void LayeredTimeLineView::LayerBaseView::requestRepaint (juce::Rectangle<int> area)
{
    if (! isVisible())
        return;

    if (area.getWidth() < 1 || area.getHeight() < 1)
        area = getRepaintArea();

    markArea (identifier, area);
}

Audio::TimeRange LayeredTimeLineView::LayerBaseView::getTimeRange() const
{
    return toRange (getValue (ViewableIDs::timeRange));
}

bool LayeredTimeLineView::LayerBaseView::canShowData() const
{
    return getWidth() != 0 && isValid (getTimeRange());
}

float LayeredTimeLineView::LayerBaseView::timeToX (std::int64_t position, const Audio::TimeRange& range, int width) noexcept
{
    return (float) width * ((float) (position - range.start.samples) / (float) (range.end.samples - range.start.samples));
}

void LayeredTimeLineView::LayerBaseView::resized()
{
    placingChanged();
    widthForAnyThread.store (getWidth());
    ComponentView::resized();
}

void LayeredTimeLineView::LayerBaseView::visibilityChanged()
{
    placingChanged();
    visibleForAnyThread.store (isVisible());
    ComponentView::visibilityChanged();
}

void LayeredTimeLineView::LayerBaseView::paint (juce::Graphics& g)
{
    // Taken before the paint: a change that the paint itself brings about counts.
    const bool whole = g.getClipBounds().contains (getLocalBounds());
    ComponentView::paint (g);

    if (whole)
        placingShown = true;
}

void LayeredTimeLineView::LayerBaseView::lookAndFeelChanged()
{
    placingChanged();
    ComponentView::lookAndFeelChanged();
}

void LayeredTimeLineView::LayerBaseView::colourChanged()
{
    placingChanged();
    ComponentView::colourChanged();
}

void LayeredTimeLineView::LayerBaseView::valueTransformChanged()
{
    placingChanged();
}

void LayeredTimeLineView::LayerBaseView::scaleDescriptionChanged()
{
    placingChanged();
}

void LayeredTimeLineView::LayerBaseView::repaintAreas (const juce::RectangleList<int>& areas)
{
    if (! isVisible())
        return;

    for (const auto& area : areas)
        if (area.getWidth() >= 1 && area.getHeight() >= 1)
            repaint (area.getIntersection (getLocalBounds()));
}

void LayeredTimeLineView::LayerBaseView::repaintChangedData (const std::optional<juce::RectangleList<int>>& changes)
{
    if (changes.has_value())
    {
        repaintAreas (*changes);
        if (! changes->isEmpty())
            stripsSinceBox = stripsSinceBox.isEmpty() ? changes->getBounds() : stripsSinceBox.getUnion (changes->getBounds());
        return;
    }

    auto area = getRepaintArea();
    if (! stripsSinceBox.isEmpty())
        area = area.isEmpty() ? stripsSinceBox : area.getUnion (stripsSinceBox);
    stripsSinceBox = {};
    if (! area.isEmpty())
        requestRepaint (area);
}

void LayeredTimeLineView::LayerBaseView::setHighlightState (HighlightState newState)
{
    if (newState == highlightState)
        return;

    placingChanged();
    highlightState = newState;
    highlightStateChanged();
}

//==================================================================================================
LayeredTimeLineView::LayeredTimeLineView()
{
    setInterceptsMouseClicks (true, true);
    addViewableIDs ({ ViewableIDs::timeRange });
    setOpaque (true);
    setColour (backgroundColourId, juce::Colour (0xff000000));
    // No stored range reads as the empty range (both times zero samples at rate 0).
}

LayeredTimeLineView::~LayeredTimeLineView()
{
    removeAllLayers();
}

void LayeredTimeLineView::removeAllLayers()
{
    boundsFunctions.clear();
    savedChildOrder.clear();

    // Last added first; a layer with an updater thread stops it in its own destructor.
    for (int i = layers.size(); --i >= 0;)
    {
        removeChildComponent (layers[i]);
        layers.remove (i);
    }
}

void LayeredTimeLineView::addLayer (std::unique_ptr<LayerBaseView> layer)
{
    if (layer == nullptr)
        return;

    const auto identifier = layer->getIdentifier();
    layer->owner = this;
    layer->setTooltip (getTooltip());

    auto* added = layers.add (layer.release());
    addChildComponent (added, -1);

    valueChanged (ViewableIDs::timeRange);
    setLayerVisible (identifier.toString(), true);
}

LayeredTimeLineView::LayerBaseView* LayeredTimeLineView::findLayer (const juce::Identifier& identifier) const noexcept
{
    for (auto* layer : layers)
        if (layer->getIdentifier() == identifier)
            return layer;

    return nullptr;
}

void LayeredTimeLineView::setLayerVisible (const juce::String& name, bool shouldBeVisible)
{
    for (auto* layer : layers)
    {
        if (layer->getIdentifier().toString() == name)
        {
            layer->setVisible (shouldBeVisible);
            break;
        }
    }

    updateLayerBounds();
}

void LayeredTimeLineView::setLayerBoundsFunction (const juce::Identifier& identifier, BoundsFunction function)
{
    const auto* layer = findLayer (identifier);

    if (layer == nullptr)
        return;

    boundsFunctions[layer] = std::move (function);
    updateLayerBounds();
}

void LayeredTimeLineView::highlightLayer (const juce::Identifier& identifier, bool on)
{
    if (on)
    {
        savedChildOrder.clearQuick();

        for (auto* child : getChildren())
            savedChildOrder.add (child);

        for (auto* layer : layers)
        {
            if (layer->getIdentifier() == identifier)
            {
                layer->setHighlightState (LayerBaseView::HighlightState::highlighted);
                layer->toFront (false);
            }
            else
            {
                layer->setHighlightState (LayerBaseView::HighlightState::dimmed);
            }
        }
        return;
    }

    for (auto* layer : layers)
        layer->setHighlightState (LayerBaseView::HighlightState::normal);

    for (auto* child : savedChildOrder)
        if (getIndexOfChildComponent (child) >= 0)
            child->toFront (false);
}

bool LayeredTimeLineView::isViewOrLayer (const juce::Component* component) const
{
    if (component == this)
        return true;

    for (auto* layer : layers)
        if (layer == component)
            return true;

    return false;
}

void LayeredTimeLineView::updateLayerBounds()
{
    if (! isVisible())
        return;

    juce::RectangleList<int> pending;

    for (auto* layer : layers)
    {
        const int targetRate = layer->isVisible() && ! frequentUpdate ? 30 : 0;
        auto& optimiser = layer->getRepaintAreaOptimizer();

        // The optimiser reports 1000 / its period (30.3 for 30 Hz): compared as whole rates, so
        // that a layout does not restart a running timer (which, repeated at the rate of the
        // time-range updates, would keep it from ever firing).
        if (juce::roundToInt (optimiser.getRate()) != targetRate)
            optimiser.setRate ((float) targetRate);

        if (! layer->isVisible())
            continue;

        const auto found = boundsFunctions.find (layer);
        const auto bounds = found != boundsFunctions.end() ? found->second (*layer)
                                                           : juce::Rectangle<int> (0, 0, getWidth(), getHeight());

        if (bounds != layer->getBounds())
            layer->setBounds (bounds);

        pending.add (optimiser.getPendingArea());
    }

    if (pending.isEmpty())
        return;

    const auto area = pending.getBounds();

    if (area.getWidth() >= 1 && area.getHeight() >= 1)
        markArea (repaintActionId, area);
}

void LayeredTimeLineView::setFrequentUpdate (bool shouldUpdateFrequently)
{
    if (shouldUpdateFrequently == frequentUpdate)
        return;

    frequentUpdate = shouldUpdateFrequently;
    updateLayerBounds();
}

void LayeredTimeLineView::setTooltip (const juce::String& newTooltip)
{
    juce::SettableTooltipClient::setTooltip (newTooltip);

    for (auto* layer : layers)
        layer->setTooltip (newTooltip);
}

bool LayeredTimeLineView::valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming)
{
    if (id != ViewableIDs::timeRange)
        return ComponentView::valueDiffers (id, stored, incoming);

    if (getWidth() == 0)
        return false;

    const auto oldRange = toRange (stored);
    const auto newRange = toRange (incoming);

    if (! isValid (oldRange) && isValid (newRange))
        return true;

    // Compared at the old range's pixel scale: a change that moves nothing on screen is no change.
    const float scale = (float) getWidth() / (float) (oldRange.end.samples - oldRange.start.samples);
    const float oldStart = (float) oldRange.start.samples * scale;
    const float newStart = (float) newRange.start.samples * scale;
    const float oldEnd = (float) oldRange.end.samples * scale;
    const float newEnd = (float) newRange.end.samples * scale;

    if (! (oldStart == newStart))
        return true;

    return ! (std::max (oldEnd, oldStart) == std::max (newEnd, newStart));
}

void LayeredTimeLineView::valueChanged (ViewValueIdentifier id)
{
    if (id == ViewableIDs::timeRange)
    {
        const auto range = juce::VariantConverter<Audio::TimeRange>::toVar (toRange (getValue (ViewableIDs::timeRange)));

        for (auto* layer : layers)
            layer->setValue (LayerBaseView::ViewableIDs::timeRange, range);
    }

    updateLayerBounds();
}

void LayeredTimeLineView::paintView (juce::Graphics& g)
{
    g.setColour (findColour (backgroundColourId));
    g.fillRect (g.getClipBounds());
}

void LayeredTimeLineView::scaleDescriptionChanged()
{
    updateLayerBounds();
}

void LayeredTimeLineView::afterResized()
{
    updateLayerBounds();
}
