#pragma once

#include "editor/styles/EmbeddedTypefaces.h"
#include "ui/toolkit/OnePageSectionComponent.h"
#include "ui/toolkit/ProgressOverlay.h"
#include "ui/views/BarMeterGridView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The look-and-feel of the whole editor: the embedded fonts with their name mapping, the product
    colours and a flat drawing style for buttons, combo boxes, labels, menus, text editors and value
    sliders. The editor keeps one process-wide instance as JUCE's default; the panel, image-button
    and switchable-button styles derive from it. It also answers the bar-meter grid's questions.

    Fonts are chosen by typeface name: "orvala" (any case) selects the product's display face,
    "lato" (any case) and JUCE's default sans-serif name select the Lato faces by style ("thin" is
    Lato Hairline, "light", "bold", anything else Lato Regular); other names go to JUCE's default
    lookup. The typefaces are shared by all instances (see `EmbeddedTypefaces`).

    Create, use and destroy it on the message thread; a component must not outlive the
    look-and-feel it uses.

    @code
    juce::SharedResourcePointer<PluginLookAndFeel> lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    @endcode */
class PluginLookAndFeel : public juce::LookAndFeel_V3,
                          public BarMeterGridView::LookAndFeelMethods,
                          public OnePageSectionComponent::LookAndFeelMethods,
                          public ProgressOverlay::LookAndFeelMethods
{
public:
    /** Sets the product colours, clears JUCE's typeface cache (so every font is resolved anew
        through this mapping) and takes the shared embedded typefaces. */
    PluginLookAndFeel();
    ~PluginLookAndFeel() override;

    /** The mapping described in the class comment. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** JUCE's software renderer that can also copy opaque images (`tulmar::PixelCopyingRenderer`):
        the windows of the editor paint through it. */
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& initialClip) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    /** "lato" regular at 0.72 of the button height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    /** The text's width in the button's font, rounded up; no margin. */
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override {}
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override {}
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool, bool) override {}

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    /** JUCE's options with the pop-up opening inside the plug-in editor that holds the box. */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Draws the horizontal one-, two- and three-value styles as a value slider (thumb values in
        boxes beside the track); other styles get the track and its end texts only. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    /** The slider area leaves 40 pixels on both sides for the end texts; no text box. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawStretchableLayoutResizerBar (juce::Graphics&, int, int, bool, bool, bool) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }

    using juce::LookAndFeel_V3::getLabelFont;
    /** Font of the bar-meter grid labels: "lato" "medium", 12 pixels (Lato Regular). */
    juce::Font getLabelFont() override;
    /** Insets between the bar-meter grid's edge and its scale: 16 on every side. */
    juce::BorderSize<float> getGridMargins() override;

    /** A `Styles::Panel::LookAndFeel` for the contents of one-page panels. */
    std::unique_ptr<juce::LookAndFeel> createPanelLookAndFeel() override;
    /** A `BackgroundComponent` of the colour with square corners. */
    std::unique_ptr<juce::Component> createBackgroundComponent (juce::Colour colour) override;
    /** The product logo (`createProductLogoPath`). */
    juce::Path createProductLogoPath (int arrangement) override;

    /** The embedded faces this instance maps to. */
    const EmbeddedTypefaces& getTypefaces() const noexcept { return *typefaces; }

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE (PluginLookAndFeel)
};
