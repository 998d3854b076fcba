/*
 * Checks where the maker's logo sits at several panel sizes, what the text says, and what is
 * really drawn, by rendering the component to an image and searching its pixels. The drawing test
 * sets a global look-and-feel and has to take it back before its own object ends.
 */
#include "editor/styles/PanelLookAndFeel.h"
#include "engine/base/ProductInfo.h"
#include "panels/AboutComponent.h"
#include "panels/SystemInfo.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvala::test;

juce::Rectangle<int> makerLogoBounds (AboutComponent& about)
{
    for (auto* child : about.getChildren())
        if (dynamic_cast<tulmar::TulmarLogo*> (child) != nullptr)
            return child->getBounds();
    return {};
}

TEST (AboutComponent, MakerLogoSitsAt25FromAHeightOf100)
{
    ensureJuceStarted();
    AboutComponent about;
    // The logo is 80 by 50 and centred across: (400 - 80) / 2 = 160, and (301 - 80) / 2 = 110 with
    // the half dropped. At height 60 it is centred vertically too, (60 - 50) / 2 = 5; from height
    // 100 on the top stays at 25.
    const struct
    {
        int width, height;
        juce::Rectangle<int> expected;
    } cases[] = { { 400, 60, { 160, 5, 80, 50 } }, { 400, 100, { 160, 25, 80, 50 } }, { 301, 500, { 110, 25, 80, 50 } } };
    for (const auto& c : cases)
    {
        about.setSize (c.width, c.height);
        EXPECT_EQ (makerLogoBounds (about), c.expected) << c.height;
    }
}

TEST (AboutComponent, TextNamesVersionSystemYearAndLibraries)
{
    // The year is passed in, so the result does not depend on the clock.
    const auto text = AboutComponent::createText (2031).getText();
    EXPECT_TRUE (text.startsWith ("\n\n\nORVALA v" + ProductInfo::getVersionText() + " (build: " + ProductInfo::getBuildId()));
    EXPECT_TRUE (text.contains (SystemInfo::getSystemName() + ", " + SystemInfo::getArchitecture() + ")"));
    EXPECT_TRUE (text.contains ("2031"));
    EXPECT_TRUE (text.contains ("Third party libraries:\nJUCE v" + SystemInfo::getJuceVersion()));
    EXPECT_FALSE (text.contains ("Mac"));
}

TEST (AboutComponent, DrawsTheProductLogoAndTheTextBelowIt)
{
    ensureJuceStarted();
    Styles::Panel::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    struct Panel : juce::Component
    {
        // A plain opaque ground: the search for the text below takes whatever differs from this
        // colour.
        void paint (juce::Graphics& g) override { g.fillAll (Palette::panelBackground); }
    } panel;
    panel.setSize (420, 520);
    AboutComponent about;
    panel.addAndMakeVisible (about);
    about.setBounds (panel.getLocalBounds());
    const auto image = renderToPng (panel);

    const auto logoArea = about.getProductLogoArea().toNearestInt();
    EXPECT_GT (logoArea.getY(), makerLogoBounds (about).getBottom()); // no overlap with the maker's logo
    EXPECT_GT (countPixels (image, logoArea, Palette::accent, 4), 300);
    // The text starts below the logo and stays inside the box.
    const auto text = boundsOfPixelsUnlike (image, { 0, logoArea.getBottom() + 1, 420, 520 - logoArea.getBottom() - 1 },
                                            Palette::panelBackground, 30);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GT (text.getX(), 0);
    EXPECT_LT (text.getRight(), 420);
    EXPECT_LT (text.getBottom(), 520);
    EXPECT_NEAR (text.getCentreX(), 210, 20);

    // JUCE keeps only a pointer to the default look-and-feel, and this one is a local object.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

} // namespace
