#pragma once

#include "engine/base/TimeRange.h"
#include "ui/views/ComponentView.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

/** The history view: one opaque component that shows a stretch of the measurement time line and
    owns a stack of transparent layers (grid, curves, band, regions, lines, inspection cursor,
    view-port strip) drawn over its background. Every layer gets the view's time range; the view
    lays the layers out (full size, or by a per-layer bounds function), shows and hides them by
    name, highlights one while dimming the others and decides how quickly their repaints are
    flushed.

    Message thread, or another thread holding the `juce::MessageManagerLock` (the dropped-file
    meter). The layers' updater threads never call into the view.

    @code
    LayeredTimeLineView history;
    history.addLayer (std::make_unique<GridLayer> ("gridHidingTimeLabels"));
    history.addLayer (std::make_unique<TimeBasedValueLayer> ("momentary", std::move (provider)));
    history.setValue (LayeredTimeLineView::ViewableIDs::timeRange,
                      juce::VariantConverter<Audio::TimeRange>::toVar (shownRange));
    @endcode */
class LayeredTimeLineView : public ComponentView,
                            public juce::SettableTooltipClient
{
public:
    struct ViewableIDs
    {
        /** The shown range, in the var form of `Audio::TimeRange`. */
        static const juce::Identifier timeRange;
    };

    enum ColourIds
    {
        backgroundColourId = 0xfffb001
    };

    /** The repaint action under which the view repaints its layers' pending areas. */
    static const juce::Identifier repaintActionId;

    /** A pixel position rounded to the nearest integer, halves to even (as the history's layers
        place lines); kept within +-1e8 so that a value far off the view still converts. */
    static int roundToPixel (double position) noexcept;

    /** The base of every layer: a transparent view that shows the owning view's time range.
        A layer marks its repaints under an action named after its identifier. */
    class LayerBaseView : public ComponentView,
                          public juce::SettableTooltipClient
    {
    public:
        /** How a layer is drawn while the view highlights a layer. */
        enum class HighlightState : int
        {
            normal = 0,
            highlighted = 1,
            dimmed = 2
        };

        struct ViewableIDs
        {
            /** The range the owning view shows, in the var form of `Audio::TimeRange`. */
            static const juce::Identifier timeRange;
        };

        /** The view-value identifier under which the data layers pass the values they draw (and
            report) through their value transforms: "generic". */
        static const juce::Identifier genericID;

        explicit LayerBaseView (const juce::Identifier& identifier);
        ~LayerBaseView() override;

        /** Names the layer for visibility, highlighting, bounds functions and repaint actions. */
        const juce::Identifier& getIdentifier() const noexcept { return identifier; }
        HighlightState getHighlightState() const noexcept { return highlightState; }
        /** The view the layer was added to, or null. */
        LayeredTimeLineView* getOwner() const noexcept { return owner; }

        /** The area to repaint when a caller asks for "the layer's area"; the whole layer by
            default. Message thread. */
        virtual juce::Rectangle<int> getRepaintArea();

        /** Marks `area` for repaint under the layer's action; an area under one pixel wide or high
            stands for `getRepaintArea`. Nothing while the layer is hidden. Message thread. */
        void requestRepaint (juce::Rectangle<int> area);

        /** The stored time range, or the empty range. Any thread. */
        Audio::TimeRange getTimeRange() const;

        /** The layer's width as of its last resize, for threads other than the message thread. */
        int getWidthForAnyThread() const noexcept { return widthForAnyThread.load(); }
        /** Whether the layer is visible, for threads other than the message thread. */
        bool isVisibleForAnyThread() const noexcept { return visibleForAnyThread.load(); }

        /** True when the layer has a width and a time range whose two rates are at least 1: the
            condition under which the data layers recompute. */
        bool canShowData() const;

        /** The x of sample position `position` of `range` on a layer `width` pixels wide, in
            single precision: width x (position - start) / (end - start). */
        static float timeToX (std::int64_t position, const Audio::TimeRange& range, int width) noexcept;

        void resized() override;
        void visibilityChanged() override;
        void paint (juce::Graphics& g) override;
        void lookAndFeelChanged() override;
        void colourChanged() override;
        void valueTransformChanged() override;

    protected:
        /** The highlight state changed. Does nothing by default. */
        virtual void highlightStateChanged() {}

        void scaleDescriptionChanged() override;

        /** True when the whole layer was painted after the last change of how it places what it
            shows (range, size, scale, transforms, style, colours, highlight, visibility): then
            the screen shows the layer's data as it would be drawn now, and a data layer whose
            data changed may repaint just the places where it changed. */
        bool isPlacingShown() const noexcept { return placingShown; }

        /** A layer's own hooks call this for a change of placing the base does not see. */
        void placingChanged() noexcept { placingShown = false; }

        /** Repaints each of `areas` at once, past the repaint optimiser (their union, one box,
            would cover everything between them): for changes that already hold both the old and
            the new place. Nothing while the layer is hidden. */
        void repaintAreas (const juce::RectangleList<int>& areas);

        /** Repaints what new data changed: `changes` (strips that hold both the old and the new
            place, see `repaintAreas`) when the layer could compare what it showed with what it
            shows now; without them the box of `getRepaintArea` together with every strip
            repainted since the last box. */
        void repaintChangedData (const std::optional<juce::RectangleList<int>>& changes);

    private:
        friend class LayeredTimeLineView;
        void setHighlightState (HighlightState newState);

        const juce::Identifier identifier;
        HighlightState highlightState = HighlightState::normal;
        LayeredTimeLineView* owner = nullptr;
        std::atomic<int> widthForAnyThread { 0 };
        std::atomic<bool> visibleForAnyThread { false };
        bool placingShown = false;
        juce::Rectangle<int> stripsSinceBox; ///< the strips `repaintChangedData` repainted since its last box

        JUCE_DECLARE_NON_COPYABLE (LayerBaseView)
    };

    /** Places one layer in the view. */
    using BoundsFunction = std::function<juce::Rectangle<int> (const LayerBaseView&)>;

    LayeredTimeLineView();
    ~LayeredTimeLineView() override;

    /** Takes the layer, puts it on top of the others, hands it the current time range and shows
        it. */
    void addLayer (std::unique_ptr<LayerBaseView> layer);

    /** Deletes every layer, the last added first, and forgets their bounds functions. */
    void removeAllLayers();

    /** Shows or hides the first layer named `name`, then lays the layers out. */
    void setLayerVisible (const juce::String& name, bool shouldBeVisible);

    /** Replaces the bounds function of the layer `identifier` (ignored when no layer has it);
        the function must not be empty. */
    void setLayerBoundsFunction (const juce::Identifier& identifier, BoundsFunction function);

    /** On: the layer `identifier` is highlighted and brought to the front, every other layer is
        dimmed. Off: every layer is normal again and the stacking order of the moment of the last
        switch-on comes back. */
    void highlightLayer (const juce::Identifier& identifier, bool on);

    /** True for the view itself and its layers (the mouse controllers accept events there). */
    bool isViewOrLayer (const juce::Component* component) const;

    /** Lays the layers out and sets their repaint rates: 30 Hz for visible layers, immediate
        while the frequent-update flag is set and for hidden layers. */
    virtual void updateLayerBounds();

    /** While set, the layers' repaints are flushed at once instead of at 30 Hz. */
    void setFrequentUpdate (bool shouldUpdateFrequently);
    bool isFrequentUpdate() const noexcept { return frequentUpdate; }

    /** Sets the view's tooltip and every layer's. */
    void setTooltip (const juce::String& newTooltip) override;

    int getNumLayers() const noexcept { return layers.size(); }
    LayerBaseView* getLayer (int index) const noexcept { return layers[index]; }
    /** The first layer with the identifier, or null. */
    LayerBaseView* findLayer (const juce::Identifier& identifier) const noexcept;

protected:
    bool valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming) override;
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override;

private:
    juce::OwnedArray<LayerBaseView> layers;
    juce::Array<juce::Component*> savedChildOrder;
    std::map<const LayerBaseView*, BoundsFunction> boundsFunctions;
    bool frequentUpdate = false;

    JUCE_DECLARE_NON_COPYABLE (LayeredTimeLineView)
};
