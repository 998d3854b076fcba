/*
 * Builds the logo from an embedded SVG: the constructor parses it, recolours two parts found by
 * their ids and shows the result as a child, which each resize fits anew. If parsing fails, the
 * component stays empty.
 */
#include "ui/toolkit/TulmarLogo.h"

#include "ui/toolkit/ComponentSelection.h"

#include "OrvalaBinaryData.h"

namespace tulmar
{

juce::String TulmarLogo::getArtwork()
{
    return juce::String::fromUTF8 (OrvalaBinaryData::TulmarLogo_svg, OrvalaBinaryData::TulmarLogo_svgSize);
}

namespace
{
void recolourChild (juce::Drawable& root, const juce::String& id, const juce::FillType& fill)
{
    for (auto* child : root.getChildren())
    {
        // Only direct children are searched, and the first one with the id ends the search.
        if (child->getComponentID() != id)
            continue;
        // Only the fill's plain colour is passed on, so a gradient's colours have no effect here.
        if (auto* d = dynamic_cast<juce::Drawable*> (child))
            recolourDrawable (*d, fill.colour);
        return;
    }
}
} // namespace

TulmarLogo::TulmarLogo (const juce::FillType& bubblesFill, const juce::FillType& wordMarkFill)
{
    if (const auto xml = juce::XmlDocument::parse (getArtwork()))
        drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return;

    recolourChild (*drawable, "tulmar", wordMarkFill);
    recolourChild (*drawable, "bubbles", bubblesFill);
    // Added by reference, so the unique_ptr stays the owner.
    addAndMakeVisible (*drawable);
}

TulmarLogo::~TulmarLogo() = default;

void TulmarLogo::resized()
{
    if (drawable != nullptr)
        fitDrawableInto (*drawable, getWidth(), getHeight());
}

void fitDrawableInto (juce::Drawable& drawable, int width, int height)
{
    // Below one pixel the previous transform stays in place.
    if (width >= 1 && height >= 1)
        drawable.setTransformToFit (juce::Rectangle<int> (width, height).toFloat(), juce::RectanglePlacement::centred);
}

} // namespace tulmar
