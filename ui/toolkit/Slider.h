#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tulmar
{

/** A horizontal slider with any number of thumbs. Each thumb is a `juce::Value`, so it can be
    bound to any value source. Horizontal mouse positions map linearly onto a float range; a press
    picks the nearest thumb and dragging moves it; a double-click beside the track (outside
    getSliderArea) opens a small text field for typing the nearest thumb's number, holding that
    number at one decimal, selected. Drawing is left to the look-and-feel (LookAndFeelMethods),
    with a plain default. Message thread.

    @code
        tulmar::Slider slider;
        slider.setRange (-30.0f, 0.0f);
        slider.addThumb().referTo (lowerEnd);
        slider.addThumb().referTo (target);
        slider.addThumb().referTo (upperEnd);
        slider.valueFilter = [] (float v) { return std::round (v * 10.0f) / 10.0f; };
    @endcode */
class Slider : public juce::Component, private juce::Value::Listener
{
public:
    /** Implemented by a look-and-feel beside its JUCE base; found by a dynamic cast of the
        slider's current look-and-feel. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;

        virtual void drawSlider (juce::Graphics& g, Slider& slider) = 0;

        /** A new text field placed where thumb `thumbIndex`'s number is shown, or null to offer
            no typing (the default). */
        virtual std::unique_ptr<juce::TextEditor> createThumbValueEditor (Slider& slider, int thumbIndex);
    };

    Slider();
    ~Slider() override;

    /** The numbers at the left and right edge of the slider area. The owner repaints. */
    void setRange (float start, float end);
    float getRangeStart() const noexcept { return rangeStart; }
    float getRangeEnd() const noexcept { return rangeEnd; }

    /** Replaces all thumbs by `count` thumbs at start + (end - start) * i / count, i = 1 .. count. */
    void setNumThumbs (int count);

    /** Appends a thumb in the middle of the range and returns its value, which the caller usually
        makes refer to its own (`juce::Value::referTo`). The reference stays valid while the thumb
        exists. */
    juce::Value& addThumb();

    int getNumThumbs() const noexcept { return (int) thumbs.size(); }
    float getThumbValue (int index) const;
    juce::Value* getThumb (int index) const;

    /** Sets a thumb's number after `valueFilter` and, with `clampThumbsToNeighbours`, within its
        neighbours (the range ends for the outer thumbs). Without clamping, the other thumbs are
        pushed so that they keep their order where they can. Other indices do nothing. */
    void setThumbValue (int index, float number);

    /** The thumb a mouse event picks: the nearest; between equally near ones a thumb at or left
        of the mouse wins; coincident thumbs left of the mouse give the last, right of it the first. */
    virtual std::optional<int> getNearestThumbIndex (const juce::MouseEvent& event);

    /** The track, in local coordinates; the base uses the whole component. */
    virtual juce::Rectangle<int> getSliderArea();

    /** The number at an x position of the slider area (not clamped to the range). */
    float getNumberAt (int x);

    /** The typed text of the thumb field in its accepted form: an optional leading minus, at most
        three integer digits and one decimal ("12345" -> "123", "-7.25" -> "-7.2"). */
    static juce::String toAcceptedThumbText (const juce::String& typed);

    /** The open text field, or null. */
    juce::TextEditor* getThumbValueEditor() const noexcept { return thumbEditor.get(); }

    /** Called after any thumb's value changed (from the slider or from the value's source). */
    std::function<void()> onValueChange;
    /** Applied to every number before it is set on a thumb. */
    std::function<float (float)> valueFilter;
    /** How setThumbValue treats the other thumbs. */
    bool clampThumbsToNeighbours = true;
    /** Text the look-and-feel appends to displayed numbers. */
    juce::String valueSuffix;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

private:
    void valueChanged (juce::Value&) override;
    void moveDraggedThumb (const juce::MouseEvent&);
    void closeThumbEditor();
    LookAndFeelMethods& getMethods();

    float rangeStart = 0.0f, rangeEnd = 1.0f;
    // Owned one by one: a juce::Value loses its listeners when it is moved.
    std::vector<std::unique_ptr<juce::Value>> thumbs;
    std::optional<int> draggedThumb;
    bool moved = false;
    std::unique_ptr<juce::TextEditor> thumbEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};

} // namespace tulmar
