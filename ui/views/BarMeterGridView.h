#pragma once

#include "ui/toolkit/GlyphMetricsCache.h"
#include "ui/views/ComponentView.h"
#include "ui/views/ScaleDescriptionToGridMarkConverterBase.h"

#include <memory>
#include <vector>

/** The scale of a group of vertical bar meters: one thin horizontal line per mark across the
    group, with the mark's label at both ends, in a column left and a column right of the bars.
    The marks come from an owned converter over the view's scale description; the scale
    controllers replace the converter and the scale. Lives inside a `BarMeterCollection`, which
    lays the bars over it and sizes its click areas from the label columns. Accepts no view
    values. Message thread only.

    Colours, read with `findColour` (a colour set on the grid itself wins over the look-and-feel):
    `scalePointLineColourId` (lines of scale points and unknown kinds), `hotZoneLineColourId`,
    `emphasisedLineColourId` (kind 1), `referenceLineColourId`, `labelColourId`.

    The grid is drawn once into an image at the screen's pixel density, which paints copy; a
    change of the marks (scale, converter), the size, the look-and-feel or a colour of the grid
    draws it anew. */
class BarMeterGridView : public ComponentView,
                         public juce::SettableTooltipClient
{
public:
    enum ColourIds
    {
        scalePointLineColourId = 0xffff101,
        hotZoneLineColourId = 0xffff102,
        emphasisedLineColourId = 0xffff103,
        referenceLineColourId = 0xffff104,
        labelColourId = 0xffff105
    };

    /** Implemented by the look-and-feel that styles the grid; without it the grid uses margins
        of 10 on every side and a default font for the label rows. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        /** The font of the labels (also sizes the label rows). */
        virtual juce::Font getLabelFont() = 0;
        /** The space around the mark area (top, left, bottom, right), in pixels. */
        virtual juce::BorderSize<float> getGridMargins() = 0;
    };

    BarMeterGridView();
    ~BarMeterGridView() override;

    /** Replaces (and deletes) the mark converter, then recomputes the marks and the layout. A
        null converter keeps the current marks. */
    void setMarkConverter (std::unique_ptr<ScaleDescriptionToGridMarkConverterBase> converter);
    ScaleDescriptionToGridMarkConverterBase* getMarkConverter() const noexcept { return converter.get(); }

    const std::vector<GridMark>& getMarks() const noexcept { return marks; }
    /** The y of each mark's line, in the order of the marks. */
    const juce::Array<float>& getMarkPositions() const noexcept { return markPositions; }
    const juce::Array<juce::Rectangle<float>>& getLeftLabelAreas() const noexcept { return leftLabelAreas; }
    const juce::Array<juce::Rectangle<float>>& getRightLabelAreas() const noexcept { return rightLabelAreas; }

    /** Half the label glyph height above and below, the widest label left and right. */
    const juce::BorderSize<float>& getLabelInsets() const noexcept { return labelInsets; }
    /** The look-and-feel's grid margins, or 10 on every side. */
    const juce::BorderSize<float>& getMargins() const noexcept { return margins; }

    /** The label glyphs (Lato medium, 10 px until the look-and-feel gives its label font). */
    const GlyphMetricsCache& getLabelGlyphs() const noexcept { return labelGlyphs; }

protected:
    void valueChanged (ViewValueIdentifier) override {}
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override;
    void afterLookAndFeelChanged() override;
    void colourChanged() override;

private:
    void drawGrid (juce::Graphics& g);
    LookAndFeelMethods* findLookAndFeelMethods();
    void update();
    void updateLabelInsets();
    void layOutMarks();
    juce::Colour colourOf (int colourId) const;

    std::unique_ptr<ScaleDescriptionToGridMarkConverterBase> converter;
    std::vector<GridMark> marks;
    juce::Array<float> markPositions;
    juce::Array<juce::Rectangle<float>> leftLabelAreas, rightLabelAreas;
    juce::BorderSize<float> labelInsets, margins;
    GlyphMetricsCache labelGlyphs;
    juce::Image gridImage; ///< null when stale
    float gridImageScale = 0.0f;
};
