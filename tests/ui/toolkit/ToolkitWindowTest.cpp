// The toolkit's pieces together in a window under Xvfb, driven by the pointer as a user would:
// a one-page panel with three pages and its menu bar, a three-thumb slider on the first page,
// and a modal message dialog over them.

#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/InternalDialog.h"
#include "ui/toolkit/OnePageSectionComponent.h"
#include "ui/toolkit/OverlayManager.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/Slider.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
/** An editor whose main panel is the middle of the window; the setup panel fills it all. */
struct Editor : juce::Component, OverlayManager::Host
{
    Editor()
    {
        addAndMakeVisible (panel);
        slider.setRange (-30.0f, 0.0f);
        slider.setNumThumbs (3);
        slider.getThumb (0)->setValue (-24.0);
        slider.getThumb (1)->setValue (-23.0);
        slider.getThumb (2)->setValue (-22.0);

        addPage ("GENERAL", 3, &slider);
        addPage ("AUDIO / BUSES", 6, nullptr);
        addPage ("HISTORY", 5, nullptr);
        setSize (760, 460);
    }

    void addPage (const juce::String& title, int rows, juce::Component* first)
    {
        auto page = std::make_unique<OnePageSectionComponent::Page> (title);
        if (first != nullptr)
            page->addSection (*first)->setHeight (24);
        for (int i = 0; i < rows; ++i)
        {
            auto* label = labels.add (std::make_unique<juce::Label> (juce::String(), title + " setting " + juce::String (i + 1)));
            label->setColour (juce::Label::textColourId, Palette::dialogText);
            page->addSection (*label)->setHeight (24);
        }
        panel.addPage (page);
    }

    void resized() override { panel.setBounds (getLocalBounds()); }

    juce::Component& getOverlayTarget() override { return *this; }
    juce::Rectangle<int> getMainPanelBounds() override { return getLocalBounds().withSizeKeepingCentre (540, 320); }

    juce::Rectangle<int> boundsOf (juce::Component& c) { return getLocalArea (&c, c.getLocalBounds()); }

    tulmar::Slider slider;
    juce::OwnedArray<juce::Label> labels;
    OnePageSectionComponent panel;
    OverlayManager overlays { *this };
};
} // namespace

TEST (ToolkitWindow, DialogOverAPanelBlocksClicksBesideItAndClosesOnItsOption)
{
    ScopedLatoLookAndFeel lato;
    Editor editor;
    ScopedDesktopWindow window (editor);
    MouseDriver mouse (editor);

    // Without a dialog, the pointer reaches the panel: a link scrolls, the slider takes a drag.
    auto link = editor.boundsOf (*editor.panel.getMenuBar().getItem ("HISTORY"));
    mouse.click (link.getCentre());
    const int scrolled = editor.panel.getViewport().getViewPositionY();
    EXPECT_GT (scrolled, 0);
    mouse.click (editor.boundsOf (*editor.panel.getMenuBar().getItem ("GENERAL")).getCentre());
    EXPECT_EQ (editor.panel.getViewport().getViewPositionY(), 0);

    auto sliderArea = editor.boundsOf (editor.slider);
    auto xOf = [&] (float value) { return sliderArea.getX() + juce::roundToInt (sliderArea.getWidth() * (value + 30.0f) / 30.0f); };
    mouse.press ({ xOf (-24.0f), sliderArea.getCentreY() });
    mouse.dragTo ({ xOf (-27.0f), sliderArea.getCentreY() });
    mouse.release();
    EXPECT_NEAR (editor.slider.getThumbValue (0), -27.0f, 0.2f);
    const auto thumbs = std::vector<float> { editor.slider.getThumbValue (0), editor.slider.getThumbValue (1),
                                             editor.slider.getThumbValue (2) };

    // A modal dialog over the main panel.
    bool confirmed = false;
    Dialog::Config config { "Warning", "Changing the profile will reset the complete measurement.",
                            { { "OK", [&] { confirmed = true; }, false }, { "Cancel", {}, true } } };
    auto panelOfDialog = Dialog::createUIDialog (config);
    auto* dialog = dynamic_cast<Dialog::InternalDialog*> (panelOfDialog->getContent());
    juce::Component::SafePointer<HideableDialogPanel> shown (panelOfDialog.get());
    ASSERT_TRUE (editor.overlays.showDialog (std::move (panelOfDialog), true));
    const auto dialogArea = editor.getMainPanelBounds();
    ASSERT_EQ (editor.boundsOf (*shown), dialogArea);

    const auto image = renderToPng (editor, "dialog");
    EXPECT_TRUE (pixelIs (image, dialogArea.getTopLeft() + juce::Point<int> (3, 3), Palette::background));
    EXPECT_TRUE (pixelIs (image, { dialogArea.getCentreX(), dialogArea.getY() + HideableDialogPanel::headerHeight + 5 },
                          Palette::dialogBackground));
    // The shadow darkens the panel beside the dialog.
    const auto besideShadow = pixelAt (image, { dialogArea.getX() - 60, dialogArea.getCentreY() });
    const auto inShadow = pixelAt (image, { dialogArea.getX() - 2, dialogArea.getCentreY() });
    EXPECT_LT (inShadow.getBrightness(), besideShadow.getBrightness());

    // Beside the dialog, the pointer reaches nothing of the panel.
    EXPECT_NE (mouse.componentAt ({ xOf (-10.0f), sliderArea.getCentreY() }), &editor.slider);
    mouse.click ({ xOf (-10.0f), sliderArea.getCentreY() });
    mouse.click (link.getCentre());
    EXPECT_EQ (editor.slider.getThumbValue (0), thumbs[0]);
    EXPECT_EQ (editor.slider.getThumbValue (2), thumbs[2]);
    EXPECT_EQ (editor.panel.getViewport().getViewPositionY(), 0);
    EXPECT_EQ (renderToPng (editor, "after-outside-clicks").getPixelAt (sliderArea.getX() + 5, sliderArea.getCentreY()),
               image.getPixelAt (sliderArea.getX() + 5, sliderArea.getCentreY()));
    EXPECT_NE (shown, nullptr);
    EXPECT_FALSE (confirmed);

    // Its option closes it.
    const auto ok = editor.boundsOf (*dialog->getButton (0));
    mouse.click (ok.getCentre());
    EXPECT_TRUE (confirmed);
    EXPECT_TRUE (pumpUntil ([&] { return shown == nullptr; }));
    EXPECT_EQ (editor.overlays.getNumLiveOverlays(), 0);

    const auto closed = renderToPng (editor, "closed");
    EXPECT_TRUE (pixelIs (closed, ok.getCentre(), Palette::background, 24));

    // And the panel takes the pointer again.
    mouse.click (link.getCentre());
    EXPECT_EQ (editor.panel.getViewport().getViewPositionY(), scrolled);
}
