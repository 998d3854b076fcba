/*
 * Asks the plugin's look-and-feel for artwork the way the toolkit can, by casting from the JUCE
 * base class to the toolkit's interfaces, and checks what comes back by type, mouse behaviour and
 * path bounds.
 */
#include "editor/styles/BackgroundComponent.h"
#include "editor/styles/PanelLookAndFeel.h"
#include "editor/styles/ProductLogo.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{

// The toolkit's one-page panels and progress overlay ask the look-and-feel for the product's
// panel style, background and logo.
TEST (ToolkitStyles, ThePluginLookAndFeelSuppliesTheToolkitsArtwork)
{
    orvala::test::ensureJuceStarted();
    PluginLookAndFeel lookAndFeel;

    juce::LookAndFeel& base = lookAndFeel;
    auto* panels = dynamic_cast<OnePageSectionComponent::LookAndFeelMethods*> (&base);
    ASSERT_NE (panels, nullptr);
    const auto panelStyle = panels->createPanelLookAndFeel();
    EXPECT_NE (dynamic_cast<Styles::Panel::LookAndFeel*> (panelStyle.get()), nullptr);
    const auto background = panels->createBackgroundComponent (Palette::panelBackground);
    ASSERT_NE (dynamic_cast<BackgroundComponent*> (background.get()), nullptr);
    // Both start as true, so the checks pass only if the call really writes false.
    bool clicksSelf = true, clicksChildren = true;
    background->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);

    auto* overlay = dynamic_cast<ProgressOverlay::LookAndFeelMethods*> (&base);
    ASSERT_NE (overlay, nullptr);
    // The toolkit passes the arrangement as a plain number; 2 has to come out as the emblem alone.
    EXPECT_EQ (overlay->createProductLogoPath (2).getBounds(), createProductLogoPath (ProductLogoArrangement::emblemOnly).getBounds());
}

} // namespace
