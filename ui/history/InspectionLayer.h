#pragma once

#include "ui/history/InspectionDataSource.h"
#include "ui/history/LayeredTimeLineView.h"
#include "ui/history/LegendComponent.h"
#include "ui/toolkit/EventBasedMousePosition.h"

#include <map>
#include <optional>
#include <string>

/** The topmost layer of the loudness history: what was measured at a moment. While the mouse is
    over the history it draws a vertical cursor with a box holding the time under the mouse and,
    with modifier keys held, a horizontal line with the value at the mouse height (control and
    alt) or at the nearest curve (alt, locked onto that curve until the keys change or the mouse
    leaves). At all times it keeps its legend (a child named "Legend") filled with one row per
    registered source and the source's value at the inspected moment: the time under the mouse
    while the mouse is over the layer, otherwise "inspectionTime", which the editor keeps at the
    play head so that the legend shows live values.

    Message thread only: the view values, the mouse and keyboard callbacks, painting and the
    calls into the sources (which lock their own buffers). Sources are held by weak reference. */
class InspectionLayer : public LayeredTimeLineView::LayerBaseView
{
public:
    /** The interface of the layers that report their value at a moment. */
    using AbstractInspectionDataSource = InspectionDataSource;

    struct ViewableIDs
    {
        /** The inspected moment while the mouse does not drive it (`Audio::Time` var form). */
        static const juce::Identifier inspectionTime;
        /** True: the mouse never drives the inspected moment. */
        static const juce::Identifier ignoreMousePositionForInspectionTime;
        /** Zero point of the time label (absent or a rate below 1: position 0). */
        static const juce::Identifier referenceTime;
        /** Search half-width, seconds, for sources without their own tolerance (1.0 when absent). */
        static const juce::Identifier implicitSearchToleranceInSec;
        /** True or absent: the cursor stays at the mouse; false: it jumps to the value found. */
        static const juce::Identifier showCursorOnInspectionTime;
        /** Whether the legend is shown (absent: not shown). */
        static const juce::Identifier showLegend;
    };

    enum ColourIds
    {
        cursorColourId = 0xffff001, ///< the cursor lines and the label box
        labelTextColourId = 0xffff002
    };

    /** How the cursor is drawn, from the modifier keys. */
    enum class CursorMode : int
    {
        plain = 0,     ///< the vertical line only
        crosshair = 1, ///< control and alt: a horizontal line at the mouse with its value
        snap = 2       ///< alt: a horizontal line at the nearest curve's value
    };

    explicit InspectionLayer (const juce::Identifier& identifier);
    ~InspectionLayer() override;

    /** Registers a source (null is accepted and skipped) with its legend label and, when
        positive, its own search tolerance in seconds. A source may be added more than once. */
    void addDataSource (InspectionDataSource* source, const std::string& label, double toleranceInSec);

    /** True while the mouse is over the layer itself (not the legend) and may drive the moment. */
    bool isFollowingMouse() const;

    /** The time under the mouse on the shown range; the empty time without a valid range. */
    Audio::Time timeAtMousePosition() const;

    /** Updates the legend (and the cursor) for the moment under the mouse or "inspectionTime". */
    virtual void refresh();

    /** Fills the legend's rows with the sources' values at `time` and updates the cursor state. */
    void updateLegend (const Audio::Time& time);

    CursorMode getCursorMode() const noexcept { return cursorMode; }
    bool isCursorValid() const noexcept { return cursorValid; }
    Audio::Time getCursorTime() const noexcept { return cursorTime; }
    bool isSnapValid() const noexcept { return snapValid; }
    double getSnapValue() const noexcept { return snapValue; }
    LegendComponent* getLegend() const;

    /** The label of the cursor box for `time`: its distance from "referenceTime" as a clock. */
    juce::String timeLabelFor (const Audio::Time& time) const;

    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

protected:
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;
    void scaleDescriptionChanged() override;
    void afterResized() override {}

private:
    /** Where the cursor's parts go for the current state. */
    struct CursorGeometry
    {
        int x = 0, y = 0;
        juce::Rectangle<int> box;
    };

    CursorGeometry computeCursorGeometry() const;
    juce::Rectangle<int> cursorPaintArea() const;
    /** The value at relative height `r` of the scale (0 without an enclosing pair of points). */
    double valueAtRelativePosition (double r) const;
    /** The clamped relative height of `value` on the scale. */
    double relativePositionOf (double value) const;
    juce::String valueText (double value) const;

    const juce::Font font { "lato", "medium", 14.0f };
    const float timeLabelWidth;
    juce::Rectangle<int> cursorArea;
    CursorMode cursorMode = CursorMode::plain;
    InspectionDataSource* snappedSource = nullptr;
    bool cursorValid = false;
    bool snapValid = false;
    Audio::Time cursorTime;
    double snapValue = 0.0;
    juce::Array<juce::WeakReference<InspectionDataSource>> sources;
    std::map<const InspectionDataSource*, double> tolerances;
    std::map<const InspectionDataSource*, std::string> labels;
    EventBasedMousePosition mouseTracker { *this };
    LegendComponent legend;
};
