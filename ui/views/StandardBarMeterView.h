#pragma once

#include "ui/views/ComponentView.h"

#include <map>
#include <vector>

/** The bar meter of the system (loudness and true-peak bars): a bar between `barMin` and
    `barMax` on the view's scale description and up to two thin needles. Draws nothing itself:
    the bar, background and needle fills come from its look-and-feel, are rendered once into
    images of the view's size, and painting copies the parts it needs. The bar is drawn piece by
    piece between scale marks (relative positions the scale controllers place).

    A value change repaints only the band between the old and the new position; a bar value that
    moves its edge by less than a whole pixel is neither stored nor drawn.

    Values (numbers in the scale's unit) may be set from any thread (see `AbstractView`); the
    layers, marks and painting belong to the message thread. */
class StandardBarMeterView : public ComponentView
{
public:
    /** The values of the view. */
    struct ViewableIDs
    {
        static const juce::Identifier barMax;       ///< upper end of the bar
        static const juce::Identifier barMin;       ///< lower end of the bar
        static const juce::Identifier barNeedleMax; ///< upper needle
        static const juce::Identifier barNeedleMin; ///< lower needle
    };

    /** Implemented by a bar style; the view reads the three fills whenever its size, look-and-feel,
        orientation, scale or marks change. A style may read anything public of the view. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual juce::FillType getBarFill (const StandardBarMeterView& view) = 0;
        virtual juce::FillType getBackgroundFill (const StandardBarMeterView& view) = 0;
        virtual juce::FillType getNeedleFill (const StandardBarMeterView& view) = 0;
    };

    /** The look-and-feel every bar starts with: a green bar on black with grey needles. One
        instance is shared by the views that exist. */
    class DefaultLookAndFeel : public juce::LookAndFeel_V1,
                               public LookAndFeelMethods
    {
    public:
        juce::FillType getBarFill (const StandardBarMeterView&) override { return juce::Colour (0xff008000); }
        juce::FillType getBackgroundFill (const StandardBarMeterView&) override { return juce::Colour (0xff000000); }
        juce::FillType getNeedleFill (const StandardBarMeterView&) override { return juce::Colour (0xff808080); }
    };

    /** A fill and the view-sized image rendered from it. */
    struct FillLayer
    {
        juce::FillType fill;
        juce::Image image;
    };

    StandardBarMeterView();
    ~StandardBarMeterView() override;

    /** Marks := {0, 1}; the fills are rendered again. */
    void resetScaleMarks();
    /** Inserts a relative position after any equal marks (no range check); the fills are
        rendered again. */
    void addScaleMark (float position);
    const std::vector<float>& getScaleMarks() const noexcept { return scaleMarks; }

    float getNeedleThickness() const noexcept { return needleThickness; }
    /** Sets the needles' thickness in pixels (default 2) and repaints the view. */
    void setNeedleThickness (float thickness);

    /** The bar and the parts below its minimum and above its maximum, in local coordinates.
        A bar shorter than a tenth of a pixel is drawn 2 pixels long from its origin. */
    virtual void calculateBarAreas (juce::Rectangle<float>& bar, juce::Rectangle<float>& belowMin,
                                    juce::Rectangle<float>& aboveMax) const;

    /** The relative position (0..1) of `value` for `id` on the scale, after the transform chain. */
    float getScalePosition (ViewValueIdentifier id, const juce::var& value) const;

    const FillLayer& getBackgroundLayer() const noexcept { return backgroundLayer; }
    const FillLayer& getBarLayer() const noexcept { return barLayer; }
    const FillLayer& getNeedleLayer() const noexcept { return needleLayer; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    bool valueDiffers (ViewValueIdentifier id, const juce::var& oldValue, const juce::var& newValue) override;
    void orientationChanged (Orientation) override;
    void valueChanged (ViewValueIdentifier id) override;
    juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var& oldValue, const juce::var& newValue) override;
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override;
    void afterLookAndFeelChanged() override;

private:
    juce::Rectangle<float> getNeedleArea (bool max) const;
    float coordinateOf (float position) const;
    void rebuildAndRepaintAll();
    void rebuildFillLayers();
    FillLayer createFillLayer (const juce::FillType& fill) const;
    static void fillWith (juce::Graphics& g, const FillLayer& layer);

    std::vector<float> scaleMarks { 0.0f, 1.0f };
    float needleThickness = 2.0f;
    float minimumBarLength = 2.0f;
    std::map<juce::Identifier, juce::var> lastDrawn;
    FillLayer backgroundLayer, barLayer, needleLayer;
    juce::SharedResourcePointer<DefaultLookAndFeel> defaultLookAndFeel;
};
