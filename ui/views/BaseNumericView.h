#pragma once

#include "ui/controllers/events/Event.h"
#include "ui/toolkit/GlyphMetricsCache.h"
#include "ui/views/ComponentView.h"
#include "ui/views/MouseMovementListener.h"

#include <functional>

/** The base of the numeric read-outs (simple, large, small, correlation grade): the value
    identifiers of a read-out, the number style (one decimal place, optional underline, a text
    shown when there is no number), a glyph cache that lays numbers out with equal digit widths,
    three click events (number, parameter name, unit), a hover state and a mouse-recently-moved
    state that shows the parameter name's drop-down arrow for two seconds after the mouse starts
    moving anywhere over the window that holds the read-out (it listens to the moves over its
    top-level component, whichever that is as the read-out is placed).

    Message thread, apart from the values (see `AbstractView`); a read-out placed from another
    thread is placed under the message-manager lock. */
class BaseNumericView : public ComponentView,
                        public juce::SettableTooltipClient
{
public:
    static const juce::Identifier unitNameID;      ///< "unitName": the unit text
    static const juce::Identifier parameterNameID; ///< "parameterName": the name of the measurement
    static const juce::Identifier numberDisplayID; ///< "numberDisplay": the measured number

    enum ColourIds
    {
        unitTextColourId = 0xffff001,
        parameterNameColourId = 0xffff002,
        numberColourId = 0xffff003,
        frameColourId = 0xffff004,
        outlineColourId = 0xffff005,
        sideNumberColourId = 0xffff006
    };

    /** Fixed colours of the framed read-outs. */
    static const juce::Colour contentBackground, separatorColour, arrowBoxColour, hoverTint;
    /** The frame colour the framed read-outs start with. */
    static const juce::Colour frameColour;
    /** The frame around the content of the framed read-outs. */
    static constexpr int frameWidth = 4;

    ~BaseNumericView() override;

    /** True when the value of `id`, after the transform chain, lies below the first point of the
        scale. A missing value and NaN are never below; minus infinity is below every finite scale. */
    virtual bool isValueBelowScale (ViewValueIdentifier id) const;

    /** The text the read-out shows for `id`: the number with the view's decimal places in fixed
        notation ("-23.0", "-0.0"), or `noNumberText` when there is no value, the value lies below
        the scale or is NaN. */
    virtual juce::String getDisplayText (ViewValueIdentifier id) const;

    /** The "unitName" value as text, or the scale description's text without one. */
    juce::String getUnitText() const;

    /** Lays `text` out into `path` (cleared first) inside `area` rounded to whole pixels, digits at
        the widest digit's advance, scaled to fit and placed by `justification`; underlined when the
        number style says so and `allowUnderline` is set. Nothing for an empty area. */
    void addNumberGlyphs (const juce::String& text, bool allowUnderline, juce::Justification justification,
                          juce::Rectangle<float> area, juce::Path& path) const;

    /** Changes the underline of the number; the number is laid out again. */
    void setNumberUnderlined (bool underlined);
    bool isNumberUnderlined() const noexcept { return numberUnderlined; }

    /** The text shown instead of a number (the configurations set "-"); repaints nothing. */
    void setNoNumberText (const juce::String& text) { noNumberText = text; }
    const juce::String& getNoNumberText() const noexcept { return noNumberText; }

    int getNumberOfDecimalPlaces() const noexcept { return numberOfDecimalPlaces; }

    Events::Event<>& getNumberClickEvent() noexcept { return numberClickEvent; }
    Events::Event<>& getParameterNameClickEvent() noexcept { return parameterNameClickEvent; }
    Events::Event<>& getUnitClickEvent() noexcept { return unitClickEvent; }

    /** True for two seconds after the mouse started moving over the read-out's window. */
    bool isMouseRecentlyMoved() const;

    const GlyphMetricsCache& getGlyphCache() const noexcept { return glyphCache; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void colourChanged() override;
    void parentHierarchyChanged() override;

protected:
    BaseNumericView();

    void orientationChanged (Orientation) override;
    void scaleDescriptionChanged() override;

    /** The value of `id` as a float after the transform chain (0 without a value). */
    float readNumber (ViewValueIdentifier id) const;
    /** `value` in fixed notation with the view's decimal places ("-23.0", "-0.0"). */
    juce::String formatNumber (float value) const;
    /** The number text of `id` when it shows a number: it has a value that is neither below the
        scale nor NaN. Otherwise false, and the read-out shows `noNumberText`. */
    bool getNumberText (ViewValueIdentifier id, juce::String& text) const;
    /** The "parameterName" value as text (empty without one) after the transform chain. */
    juce::String readParameterNameText() const;

    /** Fires `event`; a failing subscriber is reported, the others still run. */
    void fire (Events::Event<>& event);

    /** The content background and the two frames of the framed read-outs, limited to `updateArea`. */
    void drawFrame (juce::Graphics& g, juce::Rectangle<int> updateArea, juce::Colour frame, juce::Colour outline) const;
    /** The parameter name centred in `area` with an ellipsis, in Lato 14. */
    void drawParameterName (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const;
    /** The drop-down arrow at the right end of the parameter-name area, while the mouse moved recently. */
    void drawSelectorArrow (juce::Graphics& g, juce::Rectangle<int> area) const;
    /** The 1-pixel separator above the parameter-name row at `y`, when it meets `updateArea`. */
    void drawSeparator (juce::Graphics& g, juce::Rectangle<int> updateArea, int y) const;
    /** The update area of a paint: the clip bounds, or the whole view when painting unclipped. */
    juce::Rectangle<int> getUpdateArea (const juce::Graphics& g) const;
    /** Left and top edges inclusive, right and bottom exclusive. */
    static bool containsPoint (juce::Rectangle<float> area, juce::Point<float> p);
    /** Whether the current mouse position lies inside `area` (for tooltips over one row only). */
    bool isMouseInside (juce::Rectangle<float> area) const;

private:
    Events::Event<> numberClickEvent, parameterNameClickEvent, unitClickEvent;
    MouseMovementListener mouseMovementListener;
    int numberOfDecimalPlaces = 1;
    bool numberUnderlined = false;
    juce::String noNumberText;
    GlyphMetricsCache glyphCache;
};
