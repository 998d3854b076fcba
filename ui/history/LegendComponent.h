#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

/** The small box that floats over the loudness history inside the inspection layer: one row per
    inspection source, its label with ":", its value at the inspected moment and its unit
    ("M: -23.4 LUFS"). The columns are sized from the legend's height; the user moves it by the grip
    strip on its left edge, resizes it by the corner shown while the mouse is over it (keeping
    the content's aspect ratio) and steps its opacity with control-clicks. The rows are written by
    the inspection layer, which owns the legend. Message thread only. */
class LegendComponent : public juce::Component
{
public:
    /** One row. */
    struct Row
    {
        juce::String label;
        juce::String valueText;
        juce::String unit;
        juce::uint32 colour = 0;

        bool operator== (const Row& other) const
        {
            return label == other.label && valueText == other.valueText && unit == other.unit && colour == other.colour;
        }
    };

    /** The legend's name among the inspection layer's children. */
    static const juce::String componentName;

    LegendComponent();
    ~LegendComponent() override;

    /** Adds or changes the row `key` (rows are kept in the keys' order and never removed). Nothing
        happens when it holds these texts and colour already. When the content's width changes
        the legend returns to the top-left corner of its parent with the new width. */
    void setRow (const juce::String& key, const juce::String& label, const juce::String& valueText,
                 const juce::String& unit, juce::Colour colour);

    /** The width the content needs at `height` (0 without rows) and `height`; stores the column
        widths for drawing. */
    std::pair<int, int> computeLayout (int height);

    const std::map<juce::String, Row>& getRows() const noexcept { return rows; }
    float getLabelColumnWidth() const noexcept { return labelColumnWidth; }
    float getValueColumnWidth() const noexcept { return valueColumnWidth; }
    float getUnitColumnWidth() const noexcept { return unitColumnWidth; }
    juce::Rectangle<int> getHandleArea() const noexcept { return handleArea; }
    bool isResizeCornerVisible() const noexcept { return resizeCorner.isVisible(); }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

    /** A text's width in the legend's font divided by the font's height (the width rounded up to
        whole pixels first). */
    float relativeWidthOf (const juce::String& text) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    /** Shows the resize corner while the mouse is over the legend or its children. */
    class DrawHandleUpdater : public juce::MouseListener
    {
    public:
        explicit DrawHandleUpdater (LegendComponent& owner) : legend (owner) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

    private:
        LegendComponent& legend;
    };

    /** A resize keeps the content's aspect ratio and the right edge inside the parent; a move
        keeps the legend inside its parent. */
    class CustomConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit CustomConstrainer (LegendComponent& owner) : legend (owner) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        LegendComponent& legend;
    };

    void showResizeCorner (bool shouldShow);
    void repaintInParent();

    DrawHandleUpdater drawHandleUpdater { *this };
    CustomConstrainer constrainer { *this };
    juce::ResizableCornerComponent resizeCorner { this, &constrainer };
    juce::ComponentDragger dragger;
    juce::Rectangle<int> handleArea;
    juce::Font font { "lato", "light", 13.0f };
    std::map<juce::String, Row> rows;
    juce::HashMap<juce::String, float> textWidths;
    const juce::String separator { ":" };
    float labelColumnWidth = 0.0f, valueColumnWidth = 0.0f, unitColumnWidth = 0.0f;
    const float unitScale = 0.7f;
    float columnMargin = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (LegendComponent)
};
