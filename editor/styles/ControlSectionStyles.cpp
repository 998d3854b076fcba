/*
 * Builds ready-styled image buttons from embedded PNG data and recolours combo boxes. A create
 * function decodes a normal and a down image and passes them to createButton, which installs the
 * look-and-feel through ImageButton::applyTo and then sets the images. At paint time JUCE picks
 * the image for the button's state and calls drawImageButton, which paints the background first
 * and the image over it. Combo boxes get no look-and-feel here, just colours set on the box
 * itself.
 */
#include "editor/styles/ControlSectionStyles.h"

#include "OrvalaBinaryData.h"

#include "editor/styles/PluginLookAndFeel.h"
#include "ui/toolkit/ComponentOwnedLookAndFeelDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

namespace Styles::ControlSection::Components
{

namespace
{
/** The image buttons' look-and-feel: the product's button background under the image. */
class ImageButtonLookAndFeel : public PluginLookAndFeel
{
public:
    void drawImageButton (juce::Graphics& g, juce::Image* image, int x, int y, int width, int height,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override
    {
        const auto background = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                           : juce::TextButton::buttonColourId);
        drawButtonBackground (g, button, background, button.isMouseOver (false), button.isDown());
        // The base version is called by its qualified name, since an unqualified call would come
        // back to this override. An image area of 24 by 20 at (0, 0) becomes 18 by 14 at (3, 3).
        juce::LookAndFeel_V3::drawImageButton (g, image, x + 3, y + 3, width - 6, height - 6, overlayColour,
                                               imageOpacity, button);
    }
};

/** An icon of the embedded resources; invalid when it cannot be decoded. */
juce::Image loadIcon (const void* data, int size)
{
    // The false makes the stream read the bytes in place instead of copying them, so they must
    // outlive the stream, which ends with this function.
    juce::MemoryInputStream stream (data, (size_t) size, false);
    return juce::ImageFileFormat::loadFrom (stream);
}

std::unique_ptr<juce::ImageButton> createButton (const juce::String& name, const juce::Image& normal, const juce::Image& down)
{
    auto button = std::make_unique<juce::ImageButton> (name);
    ImageButton::applyTo (*button);
    const juce::Colour noOverlay = juce::Colours::transparentBlack;
    // The flags leave the button's size alone, rescale the images with it and keep their
    // proportions. The normal image also serves for mouse-over, so hovering shows in the
    // background alone. JUCE uses the down image while the button is pressed and also while it is
    // toggled on.
    button->setImages (false, true, true, normal, 1.0f, noOverlay, normal, 1.0f, noOverlay, down, 1.0f, noOverlay);
    return button;
}
} // namespace

namespace ImageButton
{
juce::ImageButton& applyTo (juce::ImageButton& button)
{
    tulmar::ComponentOwnedLookAndFeelDeleteHelper::install (button, std::make_unique<ImageButtonLookAndFeel>());
    return button;
}

std::unique_ptr<juce::ImageButton> createSyncToHostButton()
{
    return createButton ("SyncToHost",
                         loadIcon (OrvalaBinaryData::SyncToHostNormal_png, OrvalaBinaryData::SyncToHostNormal_pngSize),
                         loadIcon (OrvalaBinaryData::SyncToHostDown_png, OrvalaBinaryData::SyncToHostDown_pngSize));
}

std::unique_ptr<juce::ImageButton> createResetAllButton()
{
    return createButton ("ResetAll",
                         loadIcon (OrvalaBinaryData::ResetAllNormal_png, OrvalaBinaryData::ResetAllNormal_pngSize),
                         loadIcon (OrvalaBinaryData::ResetAllDown_png, OrvalaBinaryData::ResetAllDown_pngSize));
}
} // namespace ImageButton

namespace ComboBox
{
juce::ComboBox& applyTo (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, Palette::comboBoxBackground);
    box.setColour (juce::ComboBox::textColourId, Palette::panelForeground);
    box.setColour (juce::ComboBox::focusedOutlineColourId, Palette::panelForeground.brighter (0.4f));
    box.setColour (juce::ComboBox::buttonColourId, Palette::panelBackground.darker (0.4f));
    box.setColour (juce::ComboBox::arrowColourId, Palette::panelForeground);
    if (box.getJustificationType() != juce::Justification::centred)
        box.setJustificationType (juce::Justification::centred);
    return box;
}
} // namespace ComboBox

} // namespace Styles::ControlSection::Components
