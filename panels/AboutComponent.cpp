/*
 * Draws a product logo and a wrapped, centred text block beneath the maker's logo, which is a
 * child component that paints itself. The layout runs downwards: resized() places the child,
 * getProductLogoArea() derives its rectangle from the child's bounds, and paint() starts the text
 * where the drawn product logo ends. Moving or resizing the child therefore shifts everything
 * below it.
 */
#include "panels/AboutComponent.h"

#include "editor/styles/EmbeddedTypefaces.h"
#include "engine/base/ProductInfo.h"
#include "editor/styles/ProductLogo.h"
#include "panels/SystemInfo.h"
#include "ui/toolkit/ProductConstants.h"

namespace
{
const char* const productName = ProductInfo::name;
const char* const makerName = ProductInfo::maker;
constexpr int gapBelowMakerLogo = 10;
} // namespace

AboutComponent::AboutComponent()
    : makerLogo (juce::FillType (juce::Colours::orange), juce::FillType (juce::Colours::white))
{
    addAndMakeVisible (makerLogo);
}

void AboutComponent::resized()
{
    // At a height of 80, h is 30 and the logo sits at y 15, leaving 15 pixels free above and
    // below. At a height of 40, h is -10 and y is -5, so the logo overhangs both edges equally.
    const int h = getHeight() < 100 ? getHeight() - 50 : 50;
    makerLogo.setBounds ((getWidth() - 80) / 2, h / 2, 80, 50);
}

juce::Rectangle<float> AboutComponent::getProductLogoArea() const
{
    // Starts a gap below the maker's logo: covering an area that begins inside it would draw the
    // product's emblem over the maker's word mark.
    const auto logo = makerLogo.getBounds();
    // With a width of 400 and a height of at least 100, the maker's logo is at (160, 25) and this
    // gives x 140, y 85, 120 x 90.
    return juce::Rectangle<int> (logo.getX() - 20, logo.getBottom() + gapBelowMakerLogo, juce::jmax (0, logo.getWidth() + 40),
                                 juce::jmax (0, logo.getHeight() + 40))
        .toFloat();
}

juce::AttributedString AboutComponent::createText (int year)
{
    juce::String text;
    text << "\n\n\n"
         << productName << " v" << ProductInfo::getVersionText() << " (build: " << ProductInfo::getBuildId() << ", "
         << SystemInfo::getSystemName() << ", " << SystemInfo::getArchitecture() << ")"
         << "\n"
         << juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) << year << " " << makerName
         << "\n\n\n" << "Design:" << "\n" << "the " << productName << " team"
         << "\n\n\n" << makerName << " libraries:" << "\n" << "tulmar DSP framework, tulmar metering"
         << "\n\n\n" << "Third party libraries:" << "\n" << "JUCE v" << SystemInfo::getJuceVersion()
         << ", Lato fonts (SIL Open Font License)";

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredTop);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, juce::Font (EmbeddedTypefaces::latoTypefaceName, "medium", 16.0f), Palette::panelForeground);
    return attributed;
}

void AboutComponent::paint (juce::Graphics& g)
{
    // fillDestination scales until the area is covered, so a path of other proportions extends
    // beyond it: a square one becomes 120 x 120 in an area of 120 x 90.
    auto logo = createProductLogoPath (ProductLogoArrangement::wordMarkBelow);
    const auto logoArea = getProductLogoArea();
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                         .getTransformToFit (logo.getBounds(), logoArea);
    logo.applyTransform (fit);
    g.setColour (Palette::accent);
    g.fillPath (logo);

    juce::TextLayout layout;
    layout.createLayout (createText (juce::Time::getCurrentTime().getYear()), (float) getWidth() * 0.75f);
    // Taken from the transformed path, not from logoArea, because the path can reach lower than
    // the area. The text is wrapped at three quarters of the width but centred across all of it.
    const auto top = logo.getBounds().getBottom();
    layout.draw (g, { 0.0f, top, (float) getWidth(), juce::jmax (0.0f, (float) getHeight() - top) });
}
