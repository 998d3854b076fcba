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

        /** True when what the layer draws for a range, moved by whole pixels, is what it draws
            for the range moved by as many pixels (apart from what its own repaints cover then):
            the owner's scroll image keeps such layers and moves their pixels with the range.
            False by default. */
        virtual bool scrollsWithTime() const { return false; }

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

        /** True when the owner moved what the screen shows of the layer, by whole pixels, to
            the range the layer holds now (see `shownPixelsMoved`): the screen then holds the
            layer as placed for that range. False after any other change of the range. */
        bool rangeWasScrolled() const;

        /** How a layer whose data an updater thread fetches answers a change of one of its
            values: a range the screen followed by whole pixels leaves what it shows placed right
            and is only told to the updater (`rangeChanged`); any other change is placed anew
            and forces an update. */
        template <typename Updater>
        void passValueChangeTo (Updater& updater, ViewValueIdentifier id)
        {
            if (id != ViewableIDs::timeRange)
            {
                placingChanged();
                updater.forceUpdateIfShowable();
                return;
            }

            if (! rangeWasScrolled())
                placingChanged();

            updater.rangeChanged();
        }

        /** The owner moved what the screen shows of the layer `dx` pixels along (negative: to
            the left) as it passed a new range. The base moves its repaint bookkeeping with
            them; a layer that remembers places it drew moves those too. */
        virtual void shownPixelsMoved (int dx);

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
        Audio::TimeRange scrolledTo;         ///< the range to which the owner last moved the layer's pixels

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

    /** On: the view shows ranges only as whole-pixel steps from the last range of another
        length (a range that moves what is on screen by less than a pixel reaches no layer), and
        it keeps the layers that scroll with time, from the bottom of the stack up to the first
        that does not, drawn over its background in an image. A range moved by whole pixels then
        moves the image, and only the strip it uncovers and what the layers repaint are drawn
        again. Off by default. */
    void setScrollImageEnabled (bool shouldUseImage);
    bool isScrollImageEnabled() const noexcept { return scrollImage != nullptr; }

    /** The range the layers were given last (see `setScrollImageEnabled`). */
    Audio::TimeRange getShownRange() const;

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
    void visibilityChanged() override;

private:
    class ScrollImage;

    /** Gives every layer the range to show; `scrolled` holds the pixels by which the scroll
        image moved for it, when it did. */
    void passRangeToLayers (const Audio::TimeRange& range, std::optional<int> scrolled);

    juce::OwnedArray<LayerBaseView> layers;
    juce::Array<juce::Component*> savedChildOrder;
    std::map<const LayerBaseView*, BoundsFunction> boundsFunctions;
    bool frequentUpdate = false;

    // Whole-pixel steps (with the scroll image): the range of the last change of scale, the
    // view's width then, and the step in pixels from it of the range shown now.
    Audio::TimeRange stepOrigin;
    int stepOriginWidth = 0;
    std::int64_t shownStep = 0;
    Audio::TimeRange shownRange;
    std::unique_ptr<ScrollImage> scrollImage;

    JUCE_DECLARE_NON_COPYABLE (LayeredTimeLineView)
};
