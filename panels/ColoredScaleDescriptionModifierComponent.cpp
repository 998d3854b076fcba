/*
 * Ties a slider's thumbs to the inner points of a colour scale stored in a settings property.
 * `updateFromDescription` carries the property to the thumbs, and `thumbsChanged` carries the
 * thumbs back. Since setting thumbs also reports a change, the two would answer each other; the
 * remembered thumb values and description let `thumbsChanged` tell such an echo from a drag. A
 * real edit is written to the property, whose listener then brings the thumbs and the remembered
 * values up to date.
 */
#include "panels/ColoredScaleDescriptionModifierComponent.h"

#include "editor/styles/PanelSliderLookAndFeel.h"

ColoredScaleDescriptionModifierComponent::ColoredScaleDescriptionModifierComponent (
    juce::CachedValue<ColoredScaleDescription>& source)
{
    description.referTo (source.getValueTree(), source.getPropertyID(), source.getUndoManager(), source.getDefault());
    listener.listenTo (description, [this] { updateFromDescription(); }, ValueTreePropertyListener::whenChanged);

    // Drags land on whole numbers, 3.6 becoming 4. Values set from the description do not pass
    // through this rounding.
    slider.valueFilter = [] (float v) { return (float) juce::roundToInt (v); };
    slider.onValueChange = [this] { thumbsChanged(); };

    namespace SliderStyle = Styles::Panel::Components::Slider;
    SliderStyle::applyTo (slider);
    if (auto* style = dynamic_cast<SliderStyle::LookAndFeel*> (&slider.getLookAndFeel()))
    {
        // The painter refers to the property itself, so the track's colours follow a theme without
        // being handed over here.
        style->colourScale.referTo (source.getValueTree(), source.getPropertyID(), source.getUndoManager(), source.getDefault());
        style->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    }

    addAndMakeVisible (slider);
    updateFromDescription();
    // Taken after the first update because `updateFromDescription` clears it.
    shownWhenMade = thumbValues();
}

ColoredScaleDescriptionModifierComponent::~ColoredScaleDescriptionModifierComponent()
{
    slider.onValueChange = nullptr;
}

std::vector<float> ColoredScaleDescriptionModifierComponent::thumbValues() const
{
    std::vector<float> values;
    for (int i = 0; i < slider.getNumThumbs(); ++i)
        values.push_back (slider.getThumbValue (i));
    return values;
}

void ColoredScaleDescriptionModifierComponent::updateFromDescription()
{
    shownWhenMade.reset();
    // The listener may run before the cached value has heard of the same change, so the property
    // is read again rather than trusting the cache.
    description.forceUpdateOfCachedValue();
    const auto current = description.get();
    const auto& points = current.scale.getPoints();
    shownDescription = current;
    if (points.empty())
    {
        slider.setNumThumbs (0);
        shownThumbs.clear();
        return;
    }

    // Drawn again whatever changed: the track shows the description's colours, which a colour
    // theme changes without moving a boundary.
    slider.repaint();

    const float first = points.front().value, last = points.back().value;
    if (first != slider.getRangeStart() || last != slider.getRangeEnd())
        slider.setRange (first, std::max (last, first));

    // The end points set the range and get no thumb: five points give three thumbs, and one or two
    // points give none.
    const int inner = std::max (0, (int) points.size() - 2);
    if (inner != slider.getNumThumbs())
        slider.setNumThumbs (inner);

    // Set as they are, not snapped: a boundary that did not move changes no thumb.
    for (int i = 0; i < inner; ++i)
        slider.getThumb (i)->setValue ((double) points[(size_t) i + 1].value);
    // Read back from the slider rather than copied from the points, so the comparison in
    // `thumbsChanged` is with what the slider really holds.
    shownThumbs = thumbValues();
}

void ColoredScaleDescriptionModifierComponent::thumbsChanged()
{
    if (shownWhenMade.has_value() && *shownWhenMade == thumbValues())
        return;
    // The late echo of thumbs set from a description that has been replaced since (a theme and
    // the true-peak limit both rewrite it): writing them would undo the newer description.
    if (shownThumbs == thumbValues() && ! (description.get() == shownDescription))
        return;
    shownWhenMade.reset();

    auto edited = description.get();
    const auto& points = edited.scale.getPoints();
    // Fewer than three points means there is no inner boundary to move, so the property is left
    // alone.
    if (points.size() < 3)
        return;

    const float first = points.front().value, last = points.back().value;
    std::vector<tulmar::ScaleDescription::Point> newPoints { { first, 0.0f } };
    for (int i = 0; i < slider.getNumThumbs(); ++i)
    {
        const float v = slider.getThumbValue (i);
        // Over a range of 0 to 100 a thumb at 25 gets the position 0.25. The two outer cases also
        // cover first == last, where every value meets one of them and the division by zero is
        // never reached.
        const float p = v <= first ? 0.0f : (v >= last ? 1.0f : (v - first) / (last - first));
        newPoints.push_back ({ v, p });
    }
    newPoints.push_back ({ last, 1.0f });

    edited.scale = tulmar::ScaleDescription (std::move (newPoints), {});
    // Only `scale` was replaced in the copy, so the rest of the description, colours included, is
    // written back as it was. The null argument keeps the edit out of the undo history.
    description.setValue (edited, nullptr);
}

void ColoredScaleDescriptionModifierComponent::resized()
{
    slider.setBounds (getLocalBounds());
}
