#pragma once

#include "ui/history/LayeredTimeLineView.h"

/** One horizontal line across a history view at a level that does not depend on time (the
    integrated loudness), interrupted by three text boxes: the value with its unit at a quarter
    and at three quarters of the width and a label in the middle. The level maps to a height
    through the layer's scale description (clamped to the layer) after the layer's value
    transforms. Message thread only. */
class TimeInvariantValueLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    struct ViewableIDs
    {
        /** The level, a number in the units of the scale description. */
        static const juce::Identifier horizontalLine;
        /** The middle text. */
        static const juce::Identifier label;
    };

    enum ColourIds
    {
        lineColourId = 0xfffd001,
        textColourId = 0xfffd002,
        boxColourId = 0xfffd003
    };

    explicit TimeInvariantValueLayer (const juce::Identifier& identifier);
    ~TimeInvariantValueLayer() override;

    /** The band of the line, as high as the value text plus 5 pixels. */
    juce::Rectangle<int> getRepaintArea() override;

    /** The y of the line for the current level. */
    int getLineY() const;

    void valueTransformChanged() override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override;
    void afterLookAndFeelChanged() override;

private:
    /** A text drawn once into an image, for a colour and the fraction of a pixel at which the
        text's outline lies on the pixel grid (the same wherever it is placed at whole pixels). */
    struct TextImage
    {
        juce::Image image;
        juce::Colour colour;
        juce::Point<float> fraction;
        juce::Point<int> offset; ///< of the image's top left from the text's whole-pixel origin
    };

    /** The level after the value transforms; the scale's first value without a level. */
    double getLevel() const;
    /** Draws `path`, moved by `shift`, in `colour` from `cache` (made anew when the colour or
        the fraction of a pixel differs, to a thousandth). */
    static void drawText (juce::Graphics& g, const juce::Path& path, juce::Point<float> shift, juce::Colour colour, TextImage& cache);

    juce::String valueString, labelString; ///< the texts of the paths
    juce::Path valuePath;
    juce::Path labelPath;
    TextImage valueText, labelText; ///< the texts as last drawn; dropped with their paths
};
