/*
 * Keeps a row of numeric thumbs on a horizontal track, one listened-to juce::Value per thumb, and
 * changes them by mouse or through a typed field. A press picks the nearest thumb, drag and
 * release turn the pointer's x into a number, and setThumbValue filters and limits it before
 * storing. The stored change comes back through valueChanged, which repaints and runs
 * onValueChange, so a change made directly on a thumb's Value takes the same path. Drawing and the
 * typed field come from the look-and-feel when it implements LookAndFeelMethods.
 */
#include "ui/toolkit/Slider.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/AsyncDeleter.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/TypingFocusKeeper.h"

#include <cmath>

namespace tulmar
{

std::unique_ptr<juce::TextEditor> Slider::LookAndFeelMethods::createThumbValueEditor (Slider&, int)
{
    // Null means that this look offers no typed entry, and mouseDoubleClick then leaves everything
    // as it was.
    return nullptr;
}

namespace
{
/** Used when the look-and-feel does not draw sliders: a track, the span of the thumbs and the
    thumbs as dots. */
struct DefaultSliderMethods : Slider::LookAndFeelMethods
{
    void drawSlider (juce::Graphics& g, Slider& slider) override
    {
        const auto area = slider.getSliderArea().toFloat();
        if (area.isEmpty())
            return;
        const auto alpha = slider.isEnabled() ? 1.0f : 0.4f;
        const auto y = area.getCentreY();
        // Negative for a range that runs downwards, which still maps correctly. At zero, xOf puts
        // every thumb at the left edge instead of dividing by it. With range 0 to 10 and a track
        // 200 wide starting at 0, the value 2.5 lands at x = 50.
        const auto span = slider.getRangeEnd() - slider.getRangeStart();
        auto xOf = [&] (float v) {
            return span == 0.0f ? area.getX() : area.getX() + area.getWidth() * (v - slider.getRangeStart()) / span;
        };

        g.setColour (Palette::panelControl.withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (area.getX(), y - 2.0f, area.getWidth(), 4.0f, 2.0f);

        if (slider.getNumThumbs() == 0)
            return;
        const auto first = xOf (slider.getThumbValue (0));
        const auto last = xOf (slider.getThumbValue (slider.getNumThumbs() - 1));
        g.setColour (Palette::panelForeground.withMultipliedAlpha (alpha));
        // The last thumb can stand left of the first, so the two ends are sorted before the
        // rectangle is built.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (first, last), y - 2.0f, std::max (first, last), y + 2.0f));

        // Half the height is the upper bound, so the dots of a low slider are not cut off above
        // and below.
        const auto radius = std::min (7.0f, area.getHeight() / 2.0f);
        for (int i = 0; i < slider.getNumThumbs(); ++i)
        {
            const auto x = xOf (slider.getThumbValue (i));
            g.setColour (Palette::panelTextBright.withMultipliedAlpha (alpha));
            g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
        }
    }
};
} // namespace

Slider::Slider()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

Slider::~Slider()
{
    // Only what the slider owns goes with it: children added by others stay theirs.
    thumbEditor.reset();
    for (auto& thumb : thumbs)
        thumb->removeListener (this);
}

Slider::LookAndFeelMethods& Slider::getMethods()
{
    // Looked up on each call, so a look-and-feel set later is used from the next paint on. The
    // fallback holds no state and is shared by all sliders.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        return *methods;
    static DefaultSliderMethods fallback;
    return fallback;
}

// Existing thumbs keep their numbers and nothing is repainted. Set the range before setNumThumbs
// or addThumb, which place new thumbs from it.
void Slider::setRange (float start, float end)
{
    rangeStart = start;
    rangeEnd = end;
}

void Slider::setNumThumbs (int count)
{
    for (auto& thumb : thumbs)
        thumb->removeListener (this);
    thumbs.clear();

    // Counts from 1, so the last thumb sits on the range end and none on the start: range 0 to 10
    // with 4 thumbs gives 2.5, 5, 7.5 and 10. A count of 0 leaves the slider without thumbs.
    for (int i = 1; i <= count; ++i)
    {
        thumbs.push_back (std::make_unique<juce::Value> (rangeStart + (rangeEnd - rangeStart) * (float) i / (float) count));
        thumbs.back()->addListener (this);
    }
    repaint();
}

// Appends a thumb in the middle of the range, whatever the values before it. The reference
// survives further additions because the vector holds pointers, but setNumThumbs destroys the
// Value behind it.
juce::Value& Slider::addThumb()
{
    thumbs.push_back (std::make_unique<juce::Value> (rangeStart + (rangeEnd - rangeStart) * 0.5f));
    thumbs.back()->addListener (this);
    return *thumbs.back();
}

juce::Value* Slider::getThumb (int index) const
{
    return index >= 0 && index < getNumThumbs() ? thumbs[(size_t) index].get() : nullptr;
}

// An index without a thumb reads as 0, so callers that must tell the two apart use getThumb.
float Slider::getThumbValue (int index) const
{
    auto* thumb = getThumb (index);
    return thumb != nullptr ? (float) thumb->getValue() : 0.0f;
}

void Slider::setThumbValue (int index, float number)
{
    if (getThumb (index) == nullptr)
        return;

    // Filtered before the limits below, so the limits have the last word and the stored number may
    // be one the filter would not return.
    if (valueFilter)
        number = valueFilter (number);

    auto clamp = [] (float low, float high, float x) { return x < low ? low : std::min (high, x); };

    // The neighbours bound the thumb, and the range bounds the outer ones: with thumbs at 2, 5 and
    // 8, moving the middle one to 9 stores 8.
    if (clampThumbsToNeighbours)
    {
        const auto lower = index > 0 ? getThumbValue (index - 1) : rangeStart;
        const auto upper = index + 1 < getNumThumbs() ? getThumbValue (index + 1) : rangeEnd;
        number = number < lower ? lower : std::min (upper, number);
    }
    else if (number > getThumbValue (index))
    {
        for (int i = 0; i < index; ++i)
            thumbs[(size_t) i]->setValue (clamp (rangeStart, std::max (number, rangeStart), getThumbValue (i)));
    }
    else
    {
        for (int i = index + 1; i < getNumThumbs() - 1; ++i)
            thumbs[(size_t) i]->setValue (clamp (number, std::max (rangeEnd, number), getThumbValue (i)));
    }

    thumbs[(size_t) index]->setValue ((double) number);
}

juce::Rectangle<int> Slider::getSliderArea()
{
    return getLocalBounds();
}

float Slider::getNumberAt (int x)
{
    const auto area = getSliderArea();
    return rangeStart + (rangeEnd - rangeStart) * (float) (x - area.getX()) / (float) area.getWidth();
}

std::optional<int> Slider::getNearestThumbIndex (const juce::MouseEvent& event)
{
    if (thumbs.empty())
        return std::nullopt;

    const auto area = getSliderArea();
    const auto p = (float) (event.x - area.getX()) / (float) area.getWidth();

    std::optional<int> best;
    // Starts one track length left of the track, so for a pointer on the track any thumb within
    // the range is nearer than this placeholder.
    float bestPosition = -1.0f;
    for (int i = 0; i < getNumThumbs(); ++i)
    {
        const auto q = (getThumbValue (i) - rangeStart) / (rangeEnd - rangeStart);
        const auto d = q - p;
        const auto dBest = bestPosition - p;
        // On equal distance a thumb at or left of the pointer replaces the best so far, while one
        // to the right must be strictly nearer. Of two thumbs stacked at 0.5, a press at 0.7
        // therefore picks the later and a press at 0.3 the earlier, so each can be pulled away on
        // its free side.
        if (d <= 0.0f ? std::abs (dBest) >= std::abs (d) : std::abs (dBest) > std::abs (d))
        {
            best = i;
            bestPosition = q;
        }
    }
    return best;
}

//==============================================================================
void Slider::mouseDown (const juce::MouseEvent& e)
{
    // The press only chooses the thumb, which then stays the same for the whole gesture even when
    // it passes others. Its value first changes on drag or release.
    moved = false;
    draggedThumb = getNearestThumbIndex (e);
}

void Slider::mouseDrag (const juce::MouseEvent& e)
{
    // Latched: once the pointer has moved sideways by a rounded pixel, returning to the start does
    // not undo it.
    moved = moved || juce::roundToInt (e.position.x - e.mouseDownPosition.x) != 0;
    moveDraggedThumb (e);
}

void Slider::mouseUp (const juce::MouseEvent& e)
{
    // Applies the final position too, so a plain click on the track moves the thumb without any
    // drag.
    moveDraggedThumb (e);
}

void Slider::moveDraggedThumb (const juce::MouseEvent& e)
{
    if (! draggedThumb.has_value())
        return;
    // A press beside the track moves nothing until the mouse moves sideways.
    if (getSliderArea().contains (e.getMouseDownPosition()) || moved)
        setThumbValue (*draggedThumb, getNumberAt (e.x));
}

void Slider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (getSliderArea().contains (e.getPosition()))
        return;
    const auto index = getNearestThumbIndex (e);
    if (! index.has_value())
        return;
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
    if (methods == nullptr)
        return;

    // The look-and-feel must already have given the field its bounds, since nothing here positions
    // it. It is checked before the old field closes, so a refusal leaves an open one in place.
    auto editor = methods->createThumbValueEditor (*this, *index);
    if (editor == nullptr || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return;

    closeThumbEditor();
    thumbEditor = std::move (editor);
    auto* field = thumbEditor.get();
    const juce::Component::SafePointer<juce::TextEditor> weak (field);
    const juce::Component::SafePointer<Slider> self (this);
    const int thumb = *index;

    // Does nothing unless this very field is still the open one, so a second call, or one after a
    // newer field has replaced it, is harmless.
    auto close = [self, weak] {
        if (self != nullptr && weak != nullptr && self->thumbEditor.get() == weak.getComponent())
            self->closeThumbEditor();
    };
    field->onEscapeKey = close;
    // Closed when another control takes the keyboard; the field stays while the keyboard is with
    // another window (a host that keeps it passes the keys on, see TypingFocusKeeper).
    field->onFocusLost = [weak, close] {
        if (weak != nullptr && TypingFocusKeeper::anotherControlHasTheKeyboard (*weak))
            close();
    };
    field->onReturnKey = [self, weak, thumb, close] {
        if (self == nullptr || weak == nullptr)
            return;
        // Read before close() takes the field away from the slider.
        const auto number = weak->getText().getFloatValue();
        close();
        self->setThumbValue (thumb, number);
    };
    field->onTextChange = [weak] {
        // This sets off another change notification, but the accepted form maps to itself, so the
        // repeat finds nothing to alter.
        if (weak != nullptr)
            weak->setText (toAcceptedThumbText (weak->getText()), true);
    };

    // The number as its box shows it, without the unit: already in the accepted form, so the
    // rewrite leaves it (and the selection) alone, and Return without typing keeps the value.
    field->setText (juce::String (getThumbValue (thumb), 1), true);
    // Set before the focus is grabbed, so that the first focus already selects the number and
    // typing replaces it.
    field->setSelectAllWhenFocused (true);
    addAndMakeVisible (*field);
    field->grabKeyboardFocus();
    TypingFocusKeeper::attachTo (*field);
}

void Slider::closeThumbEditor()
{
    // Removed now, deleted once the field's own callback has returned.
    if (auto editor = std::move (thumbEditor))
    {
        removeChildComponent (editor.get());
        AsyncDeleter<juce::TextEditor>::deleteLater (std::move (editor));
    }
}

// Keeps a leading minus, up to three integer digits, the first dot and one decimal: "-1234.56"
// becomes "-123.5", and "1.2.3" becomes "1.2". Surplus digits are cut, not rounded.
juce::String Slider::toAcceptedThumbText (const juce::String& typed)
{
    const auto dot = typed.indexOfChar ('.');
    const auto minus = typed.indexOfChar ('-');
    const auto digits = typed.retainCharacters ("0123456789");

    juce::String integerPart = digits, fraction;
    if (dot >= 0)
    {
        // The dot's position counts the minus but the digit string does not, so one is taken off:
        // in "-12.3" the dot is at 3 and the integer part is the first 2 digits.
        const auto k = dot - (minus == 0 ? 1 : 0);
        integerPart = k <= 0 ? juce::String() : digits.substring (0, k);
        fraction = digits.substring (std::max (k, 0));
    }

    juce::String result = minus == 0 ? "-" : "";
    result << integerPart.substring (0, 3);
    if (dot >= 0)
        result << "." << fraction.substring (0, 1);
    return result;
}

//==============================================================================
bool Slider::hitTest (int, int)
{
    // While disabled, the slider lets the mouse through to whatever lies behind it.
    return isEnabled();
}

void Slider::enablementChanged()
{
    repaint();
}

void Slider::paint (juce::Graphics& g)
{
    getMethods().drawSlider (g, *this);
}

void Slider::valueChanged (juce::Value&)
{
    repaint();
    if (onValueChange)
        Audio::guarded ("a slider's value change", onValueChange);
}

} // namespace tulmar
