#include "ui/toolkit/TulmarLogo.h"

#include "ui/toolkit/ComponentSelection.h"

namespace tulmar
{

// Our own artwork: three bubbles over a rounded bar; the content spans 80 .. 720 both ways.
const char* const TulmarLogo::svgDocument = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 800 800" width="800" height="800">
  <defs>
    <filter id="shadow"><feDropShadow dx="0" dy="8" stdDeviation="10" flood-opacity="0.35"/></filter>
  </defs>
  <path id="tulmar" filter="url(#shadow)" fill="#3a4150"
        d="M140 600 H660 A60 60 0 0 1 720 660 A60 60 0 0 1 660 720 H140 A60 60 0 0 1 80 660 A60 60 0 0 1 140 600 Z"/>
  <path id="bubbles" fill="#6f7a8c"
        d="M250 230 A150 150 0 1 1 550 230 A150 150 0 1 1 250 230 Z
           M110 450 A85 85 0 1 1 280 450 A85 85 0 1 1 110 450 Z
           M540 470 A65 65 0 1 1 670 470 A65 65 0 1 1 540 470 Z"/>
</svg>)svg";

namespace
{
void recolourChild (juce::Drawable& root, const juce::String& id, const juce::FillType& fill)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() != id)
            continue;
        if (auto* d = dynamic_cast<juce::Drawable*> (child))
            recolourDrawable (*d, fill.colour);
        return;
    }
}
} // namespace

TulmarLogo::TulmarLogo (const juce::FillType& bubblesFill, const juce::FillType& wordMarkFill)
{
    if (const auto xml = juce::XmlDocument::parse (svgDocument))
        drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return;

    recolourChild (*drawable, "tulmar", wordMarkFill);
    recolourChild (*drawable, "bubbles", bubblesFill);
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
    if (width >= 1 && height >= 1)
        drawable.setTransformToFit (juce::Rectangle<int> (width, height).toFloat(), juce::RectanglePlacement::centred);
}

} // namespace tulmar
