#include "ui/history/LayeredTimeLineView.h"

#include "ui/toolkit/PixelCopyingRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

std::int64_t lengthOf (const Audio::TimeRange& r) noexcept
{
    return r.end.samples - r.start.samples;
}
} // namespace

//==================================================================================================
/** The image of the layers that scroll with time, from the bottom of the stack up, over the
    view's background, and the parts of it that no longer show what those layers draw.

    Each layer carries a `juce::CachedComponentImage` of this class's, through which JUCE passes
    every repaint of the layer first: a repaint of a kept layer marks its area stale here. A paint
    of the view draws the stale part of what it paints again (the kept layers, bottom to top, into
    the image) and copies the image; the kept layers then draw nothing of their own. Moving the
    image by whole pixels keeps what it holds and marks the strip it uncovers stale.

    The image is used only where it copies pixel for pixel (no scaling) and while the kept layers
    span the view's width; a change of which layers it keeps, of their bounds or visibility, of
    the background or of the size makes all of it stale. Message thread. */
class LayeredTimeLineView::ScrollImage
{
public:
    explicit ScrollImage (LayeredTimeLineView& viewToCache) : view (viewToCache) {}

    /** Gives `layer` the hook through which its repaints reach the image (a layer with a cached
        image of another kind is never kept). */
    void track (LayerBaseView& layer)
    {
        if (layer.getCachedComponentImage() == nullptr)
            layer.setCachedComponentImage (new Hook (*this, layer));
    }

    /** Takes the hooks off the layers again. */
    void untrackAll()
    {
        for (auto* layer : view.layers)
            if (dynamic_cast<Hook*> (layer->getCachedComponentImage()) != nullptr)
                layer->setCachedComponentImage (nullptr);
    }

    bool keeps (const LayerBaseView& layer) const noexcept
    {
        return std::any_of (kept.begin(), kept.end(), [&layer] (const Kept& k) { return k.layer == &layer; });
    }

    /** Moves what the image holds `pixels` to the left (to the right when negative). False, with
        all of it stale, when it held nothing or the move leaves nothing of it. */
    bool scroll (int pixels)
    {
        if (! holdsPixels || image.isNull() || std::abs (pixels) >= image.getWidth())
        {
            invalidateAll();
            return false;
        }

        // What the kept layers have marked but not yet repainted moves with the pixels it is about.
        addPendingAreas();
        const int w = image.getWidth(), h = image.getHeight();

        // No pixel moves: the image is a ring, and the column at which the view's left edge
        // starts in it moves instead.
        firstColumn = ((firstColumn + pixels) % w + w) % w;

        stale.offsetAll (-pixels, 0);
        stale.add (pixels > 0 ? juce::Rectangle<int> (w - pixels, 0, pixels, h) : juce::Rectangle<int> (0, 0, -pixels, h));
        stale.clipTo (image.getBounds());
        return true;
    }

    void invalidate (juce::Rectangle<int> areaInView) { stale.add (areaInView); }

    void invalidateAll()
    {
        stale = juce::RectangleList<int> (juce::Rectangle<int> (0, 0, view.getWidth(), view.getHeight()));
        holdsPixels = false;
    }

    /** Lets the image go (the view is hidden). */
    void release()
    {
        image = {};
        firstColumn = 0;
        kept.clear();
        invalidateAll();
    }

    /** Paints the view's background with the kept layers from the image, drawing its stale part
        within the clip first. False when the image cannot serve this paint: the view then paints
        as without it. */
    bool paint (juce::Graphics& g)
    {
        drawing = false;

        if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) > 1.0e-6f)
        {
            release();
            return false;
        }

        auto now = keptNow();
        const auto background = view.findColour (backgroundColourId);

        if (now != kept || background != backgroundShown || image.getWidth() != view.getWidth() || image.getHeight() != view.getHeight())
        {
            kept = std::move (now);
            backgroundShown = background;
            image = kept.empty() || view.getWidth() <= 0 || view.getHeight() <= 0
                      ? juce::Image()
                      : juce::Image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
            firstColumn = 0;
            invalidateAll();
        }

        if (image.isNull())
            return false;

        addPendingAreas();
        auto toDraw = stale;
        toDraw.clipTo (g.getClipBounds());

        for (const auto& box : boxesOf (toDraw))
        {
            draw (box);
            stale.subtract (box);
        }

        holdsPixels = true;
        drawing = true;

        // The ring in two parts: from its first column to its end, then from its start. Over an
        // opaque background every pixel is opaque: copied, not blended.
        const int w = image.getWidth();
        for (const auto& [part, origin] : { std::pair (juce::Rectangle<int> (0, 0, w - firstColumn, image.getHeight()), -firstColumn),
                                            std::pair (juce::Rectangle<int> (w - firstColumn, 0, firstColumn, image.getHeight()), w - firstColumn) })
        {
            if (part.isEmpty())
                continue;

            juce::Graphics::ScopedSaveState state (g);
            if (! g.reduceClipRegion (part))
                continue;

            if (backgroundShown.isOpaque())
                tulmar::drawOpaqueImage (g, image, { origin, 0 });
            else
                g.drawImageAt (image, origin, 0);
        }

        return true;
    }

    /** True while the paint in progress drew `layer` from the image. */
    bool drawsFromImage (const LayerBaseView& layer) const noexcept { return drawing && keeps (layer); }

private:
    /** One kept layer as the image holds it. */
    struct Kept
    {
        const LayerBaseView* layer = nullptr;
        juce::Rectangle<int> bounds;
        bool visible = false;

        bool operator== (const Kept& other) const noexcept
        {
            return layer == other.layer && bounds == other.bounds && visible == other.visible;
        }
        bool operator!= (const Kept& other) const noexcept { return ! operator== (other); }
    };

    /** Hands the layer's repaints to the image and draws nothing where the image drew it. */
    struct Hook final : juce::CachedComponentImage
    {
        Hook (ScrollImage& imageToUse, LayerBaseView& layerToWatch) : owner (imageToUse), layer (layerToWatch) {}

        void paint (juce::Graphics& g) override
        {
            if (! owner.drawsFromImage (layer))
                layer.paintEntireComponent (g, false);
        }

        bool invalidateAll() override { return invalidate (layer.getLocalBounds()); }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            if (owner.keeps (layer))
                owner.invalidate (area + layer.getPosition());
            return true;
        }

        // Hidden: the view's next paint sees that and draws the image again.
        void releaseResources() override {}

        ScrollImage& owner;
        LayerBaseView& layer;
    };

    /** The layers from the bottom of the stack up to the first that cannot be kept. */
    std::vector<Kept> keptNow() const
    {
        std::vector<Kept> result;

        for (auto* child : view.getChildren())
        {
            auto* layer = dynamic_cast<LayerBaseView*> (child);

            if (layer == nullptr || layer->getOwner() != &view || ! layer->scrollsWithTime()
                || dynamic_cast<Hook*> (layer->getCachedComponentImage()) == nullptr || ! layer->getTransform().isIdentity()
                || (layer->isVisible() && (layer->getX() != 0 || layer->getWidth() != view.getWidth())))
                break;

            result.push_back ({ layer, layer->getBounds(), layer->isVisible() });
        }

        return result;
    }

    void addPendingAreas()
    {
        for (const auto& k : kept)
            if (k.visible)
                if (const auto area = const_cast<LayerBaseView*> (k.layer)->getRepaintAreaOptimizer().getPendingArea(); ! area.isEmpty())
                    stale.add (area + k.bounds.getPosition());
    }

    /** The boxes of `area`'s rectangles, those closer than what a layer's paint looks past its
        clip joined: each box is drawn by a paint of its own, which places only what reaches it
        (one paint over rectangles far apart would place everything between them). */
    static std::vector<juce::Rectangle<int>> boxesOf (const juce::RectangleList<int>& area)
    {
        std::vector<juce::Rectangle<int>> boxes (area.begin(), area.end());
        std::sort (boxes.begin(), boxes.end(), [] (auto a, auto b) { return a.getX() < b.getX(); });
        std::vector<juce::Rectangle<int>> joined;

        for (const auto& box : boxes)
        {
            if (! joined.empty() && box.getX() <= joined.back().getRight() + joinDistance)
                joined.back() = joined.back().getUnion (box);
            else
                joined.push_back (box);
        }

        return joined;
    }

    static constexpr int joinDistance = 32;

    /** Draws `area` (the view's coordinates) into the ring, in up to two parts. */
    void draw (juce::Rectangle<int> area)
    {
        const int w = image.getWidth();
        drawPart (area.getIntersection ({ 0, 0, w - firstColumn, image.getHeight() }), firstColumn);
        drawPart (area.getIntersection ({ w - firstColumn, 0, firstColumn, image.getHeight() }), firstColumn - w);
    }

    /** Draws `area` of the view at its x moved by `offset` in the image. */
    void drawPart (juce::Rectangle<int> area, int offset)
    {
        if (area.isEmpty())
            return;

        juce::Graphics g (image);
        g.setOrigin ({ offset, 0 });
        g.reduceClipRegion (area);
        g.setColour (backgroundShown);
        g.fillRect (area);

        for (const auto& k : kept)
        {
            if (! k.visible)
                continue;

            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (k.bounds.getPosition());

            if (g.reduceClipRegion (k.layer->getLocalBounds()))
                const_cast<LayerBaseView*> (k.layer)->paintEntireComponent (g, false);
        }
    }

    LayeredTimeLineView& view;
    juce::Image image;
    juce::RectangleList<int> stale;
    std::vector<Kept> kept;
    juce::Colour backgroundShown;
    int firstColumn = 0;      ///< the image's column that shows the view's left edge
    bool holdsPixels = false; ///< the image was painted since it was last made wholly stale
    bool drawing = false;     ///< the paint in progress copied the image
};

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

bool LayeredTimeLineView::LayerBaseView::rangeWasScrolled() const
{
    return isValid (scrolledTo) && getTimeRange() == scrolledTo;
}

void LayeredTimeLineView::LayerBaseView::shownPixelsMoved (int dx)
{
    getRepaintAreaOptimizer().moveAreas ({ dx, 0 });
    stripsSinceBox.translate (dx, 0);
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

void LayeredTimeLineView::setScrollImageEnabled (bool shouldUseImage)
{
    if (shouldUseImage == (scrollImage != nullptr))
        return;

    if (shouldUseImage)
    {
        scrollImage = std::make_unique<ScrollImage> (*this);
        for (auto* layer : layers)
            scrollImage->track (*layer);
    }
    else
    {
        scrollImage->untrackAll();
        scrollImage.reset();
    }

    stepOrigin = {};
    repaint();
}

Audio::TimeRange LayeredTimeLineView::getShownRange() const
{
    return scrollImage != nullptr ? shownRange : toRange (getValue (ViewableIDs::timeRange));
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

    if (scrollImage != nullptr)
        scrollImage->track (*added);

    // Every layer, the new one too, is given the range as it stands (steps start again from it).
    stepOrigin = {};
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
        const auto range = toRange (getValue (ViewableIDs::timeRange));

        if (scrollImage == nullptr)
        {
            passRangeToLayers (range, std::nullopt);
        }
        else
        {
            // Whole-pixel steps from the last range of another length: a range of the same length
            // (to a quarter of a pixel over the width) is shown moved from it by the nearest whole
            // number of pixels, so that what is on screen moves pixel for pixel or not at all.
            const int w = getWidth();
            const auto origin = lengthOf (stepOrigin);
            const bool sameScale = w > 0 && w == stepOriginWidth && isValid (range) && isValid (stepOrigin) && origin > 0
                                && range.start.sampleRate == stepOrigin.start.sampleRate
                                && range.end.sampleRate == stepOrigin.end.sampleRate
                                && std::abs ((double) (lengthOf (range) - origin)) * (double) w / (double) origin < 0.25;

            if (! sameScale)
            {
                stepOrigin = range;
                stepOriginWidth = w;
                shownStep = 0;
                scrollImage->invalidateAll();
                passRangeToLayers (range, std::nullopt);
            }
            else if (const double samplesPerPixel = (double) origin / (double) w,
                     step = std::round ((double) (range.start.samples - stepOrigin.start.samples) / samplesPerPixel);
                     (std::int64_t) step != shownStep)
            {
                const auto start = stepOrigin.start.samples + std::llround (step * samplesPerPixel);
                const Audio::TimeRange shown { { start, stepOrigin.start.sampleRate }, { start + origin, stepOrigin.end.sampleRate } };
                const auto pixels = (std::int64_t) step - shownStep;
                shownStep = (std::int64_t) step;

                if (scrollImage->scroll ((int) juce::jlimit<std::int64_t> (-w, w, pixels)))
                {
                    repaint();
                    passRangeToLayers (shown, (int) pixels);
                }
                else
                {
                    passRangeToLayers (shown, std::nullopt);
                }
            }
        }
    }

    updateLayerBounds();
}

void LayeredTimeLineView::passRangeToLayers (const Audio::TimeRange& range, std::optional<int> scrolled)
{
    shownRange = range;
    const auto value = juce::VariantConverter<Audio::TimeRange>::toVar (range);

    for (auto* layer : layers)
    {
        if (scrolled.has_value() && scrollImage != nullptr && scrollImage->keeps (*layer))
        {
            layer->scrolledTo = range;
            layer->shownPixelsMoved (-*scrolled);
        }
        else
        {
            layer->scrolledTo = {};
        }

        layer->setValue (LayerBaseView::ViewableIDs::timeRange, value);
    }
}

void LayeredTimeLineView::paintView (juce::Graphics& g)
{
    if (scrollImage != nullptr && scrollImage->paint (g))
        return;

    g.setColour (findColour (backgroundColourId));
    g.fillRect (g.getClipBounds());
}

void LayeredTimeLineView::visibilityChanged()
{
    if (scrollImage != nullptr && ! isVisible())
        scrollImage->release();

    ComponentView::visibilityChanged();
}

void LayeredTimeLineView::scaleDescriptionChanged()
{
    updateLayerBounds();
}

void LayeredTimeLineView::afterResized()
{
    updateLayerBounds();
}
