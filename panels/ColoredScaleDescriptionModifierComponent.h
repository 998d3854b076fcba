#pragma once

#include "panels/BanneretSlider.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/** Moves the boundaries between the coloured ranges of a colour scale: a slider over the scale's
    whole value range with one thumb per inner point, painted in the scale's colours. Dragging a
    thumb (whole numbers only; thumbs stop at their neighbours) rewrites the settings property with
    the inner points at their linear positions between the end points; an outside change of the
    property (a theme, a profile edit) moves the thumbs, and when that moved a boundary the points
    are put at their linear positions too. Showing the scale writes nothing. The colours are not
    edited here. Message thread. */
class ColoredScaleDescriptionModifierComponent : public juce::Component
{
public:
    /** Edits the property that `description` refers to (tree, property and undo manager; the cached
        copy is not shared). */
    explicit ColoredScaleDescriptionModifierComponent (juce::CachedValue<ColoredScaleDescription>& description);
    ~ColoredScaleDescriptionModifierComponent() override;

    /** Reads the property again and sets the slider's range, thumb count and thumbs from it. */
    void updateFromDescription();

    tulmar::BanneretSlider& getSlider() noexcept { return slider; }

    void resized() override;

private:
    void thumbsChanged();
    std::vector<float> thumbValues() const;

    juce::CachedValue<ColoredScaleDescription> description;
    ValueTreePropertyListener listener;
    tulmar::BanneretSlider slider;
    /** What the thumbs showed when the component was made, until anything changes: the echo of
        showing them is no edit, so opening the panel writes nothing. */
    std::optional<std::vector<float>> shownWhenMade;
    /** The description the thumbs were last set from, and the thumb values that gave. */
    ColoredScaleDescription shownDescription;
    std::vector<float> shownThumbs;

    JUCE_DECLARE_NON_COPYABLE (ColoredScaleDescriptionModifierComponent)
};
