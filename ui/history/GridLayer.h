#pragma once

#include "ui/history/LayeredTimeLineView.h"
#include "ui/toolkit/GlyphMetricsCache.h"
#include "ui/views/ScaleDescriptionToGridMarkConverterBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/** The time and level grid of a history view: thin vertical lines at regular time steps with
    clock labels at the foot of some, thin horizontal lines at the marks of the view's level
    scale with their labels at the left end. Labels are rendered once per text into images at the
    display's pixel density and then only blitted; only the labels near the view are kept. View
    values switch the parts on and off, so one class serves as a lines-only grid and as a
    labels-only overlay. Message thread only. */
class GridLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    struct ViewableIDs
    {
        /** Origin of the time labels (`Audio::Time` var form), used when its rate is at least 1. */
        static const juce::Identifier referenceTime;
        /** Negate the label times (a countdown to the reference). */
        static const juce::Identifier invertGridTimeLabels;
        /** Time labels left of their line instead of right of it. */
        static const juce::Identifier placeGridLabelLeftOffLine;
        static const juce::Identifier hideScaleLabels;
        static const juce::Identifier hideGrid;
        static const juce::Identifier hideTimeLabels;
    };

    enum ColourIds
    {
        lineColourId = 0xfffe001,
        labelTextColourId = 0xfffe002,
        labelBackgroundColourId = 0xfffe003
    };

    /** One grid line. */
    struct Line
    {
        enum Kind : int
        {
            labelled = 0,
            labelledThick = 1, ///< a level line drawn two pixels thick
            unlabelled = 2
        };

        int kind = unlabelled;
        /** x for time lines, y for level lines, pixels. */
        float position = 0.0f;
        /** UTF-8; may be empty. */
        std::string label;
    };

    explicit GridLayer (const juce::Identifier& identifier);
    ~GridLayer() override;

    /** Replaces (and deletes) the level-mark converter and rebuilds the level lines. */
    void setMarkConverter (std::unique_ptr<ScaleDescriptionToGridMarkConverterBase> converter);

    /** Clears both label caches and rebuilds the level and the time lines. */
    void invalidateCache();

    /** A time label as it is drawn: its text and the area it covers in the layer. */
    struct PlacedLabel
    {
        std::string label;
        juce::Rectangle<float> area;
    };

    /** The time labels that are drawn, in time order. Each sits beside its line on the side that
        "placeGridLabelLeftOffLine" chooses; one that the layer's edge would cut goes to the other
        side of its line when it fits there clear of the other labels, and is left out when not.
        Empty while "hideTimeLabels" is set. */
    std::vector<PlacedLabel> placeTimeLabels() const;

    const std::vector<Line>& getTimeLines() const noexcept { return timeLines; }
    const std::vector<Line>& getLevelLines() const noexcept { return levelLines; }
    int getTimeLabelWidth() const noexcept { return timeLabelWidth; }
    std::size_t getNumCachedTimeLabels() const noexcept { return timeLabelImages.size(); }

    /** The time step of a grid over `seconds` on `width` pixels: about one line per 30 pixels,
        in whole seconds from 0.75 s per 30 pixels on, else 0.5, 0.2 or 0.1 s. */
    static double getStepInSeconds (double seconds, int width) noexcept;

    void visibilityChanged() override;
    void colourChanged() override;

    /** Lines alone (no labels) at times counted from a fixed origin (no reference time, or one at
        position 0) are placed by time alone; labels are not (the level labels stay at the left
        edge), nor are lines counted from a reference that follows the play head. */
    bool scrollsWithTime() const override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override;
    void shownPixelsMoved (int dx) override;

private:
    /** Recomputes the time lines; repaints the whole layer, or with `onlyChanges` the columns of
        the lines that came, went or moved. */
    void rebuildGrid (bool onlyChanges = false);
    /** Where the labelled level lines start, right of the level labels' column. */
    float levelLineStart() const;
    void rebuildLevelLines();
    void dropTimeLabelsOutOfView();
    juce::Image renderLabel (const juce::String& text, int width, bool isTimeLabel) const;
    bool flag (const juce::Identifier& id) const;

    std::vector<Line> timeLines;
    std::vector<Line> levelLines;
    int timeLabelWidth = 100;
    int scaleLabelWidth = 100;
    juce::Font labelFont { "lato", "medium", 14.0f };
    GlyphMetricsCache glyphs;
    std::map<juce::String, juce::Image> timeLabelImages;
    std::map<juce::String, juce::Image> scaleLabelImages;
    const int labelGap = 4;
    std::unique_ptr<ScaleDescriptionToGridMarkConverterBase> converter;
};
