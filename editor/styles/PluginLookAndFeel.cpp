/*
 * Gives the editor's JUCE widgets their colours, fonts and flat drawing. The constructor fills the
 * colour table, and the drawing methods mostly read it back through the component's `findColour`,
 * so a colour set on a component wins. Font requests go through `weightOf` and end at a shared
 * embedded face or in JUCE's own lookup. Linear sliders are laid out by `getSliderLayout`, which
 * keeps room for the end texts; `drawLinearSlider` then turns JUCE's pixel positions into
 * fractions and leaves the painting to `drawValueSlider`. The factory methods near the end hand
 * ownership of the new object to the caller.
 */
#include "editor/styles/PluginLookAndFeel.h"

#include "editor/styles/BackgroundComponent.h"
#include "editor/styles/PanelLookAndFeel.h"
#include "editor/styles/ProductLogo.h"
#include "editor/styles/ValueSlider.h"
#include "ui/toolkit/PixelCopyingRenderer.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/StyleDrawing.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** Which face of a family a style name asks for. */
enum class Weight
{
    thin,
    light,
    regular,
    bold
};

// Compares without regard to case and falls back to `regular`, so a style with no face of its own,
// such as the "medium" used by `getLabelFont`, still resolves to a Lato face.
Weight weightOf (const juce::String& style)
{
    if (style.equalsIgnoreCase ("thin"))
        return Weight::thin;
    if (style.equalsIgnoreCase ("light"))
        return Weight::light;
    if (style.equalsIgnoreCase ("bold"))
        return Weight::bold;
    return Weight::regular;
}

juce::String formatSliderValue (double value, int decimals)
{
    return juce::String ((float) value, decimals);
}
} // namespace

PluginLookAndFeel::PluginLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, Palette::button);
    setColour (juce::TextButton::textColourOffId, Palette::buttonTextOff);
    setColour (juce::TextButton::buttonOnColourId, Palette::buttonOn);
    setColour (juce::TextButton::textColourOnId, Palette::buttonTextOn);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white);
    setColour (juce::Slider::backgroundColourId, Palette::background);
    setColour (juce::PopupMenu::backgroundColourId, Palette::background);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::background.darker (0.4f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::buttonTextOff);
    setColour (juce::PopupMenu::textColourId, Palette::buttonTextOff);
    setColour (BarMeterGridView::emphasisedLineColourId, Palette::separator.brighter (0.4f));
    setColour (BarMeterGridView::hotZoneLineColourId, Palette::meterGridSecondary);
    setColour (BarMeterGridView::scalePointLineColourId, Palette::separator);
    // Reads back the emphasised line colour, so it has to come after the line that sets it.
    setColour (BarMeterGridView::referenceLineColourId, findColour (BarMeterGridView::emphasisedLineColourId));
    setColour (BarMeterGridView::labelColourId, Palette::meterGridLabel);
    setColour (juce::ComboBox::outlineColourId, Palette::background);

    // Fonts already resolved elsewhere must be looked up again through this mapping.
    juce::Typeface::clearTypefaceCache();
}

PluginLookAndFeel::~PluginLookAndFeel() = default;

std::unique_ptr<juce::LowLevelGraphicsContext> PluginLookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                                                                   const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<tulmar::PixelCopyingRenderer> (imageToRenderOn, origin, initialClip);
}

juce::Typeface::Ptr PluginLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();
    const auto weight = weightOf (font.getTypefaceStyle());
    juce::Typeface::Ptr face;

    // The product face comes in one weight here, so the requested style has no effect on it.
    if (name.equalsIgnoreCase (EmbeddedTypefaces::productTypefaceName))
    {
        face = typefaces->product;
    }
    else if (name.equalsIgnoreCase (EmbeddedTypefaces::latoTypefaceName) || name == juce::Font::getDefaultSansSerifFontName())
    {
        switch (weight)
        {
            case Weight::thin: face = typefaces->latoHairline; break;
            case Weight::light: face = typefaces->latoLight; break;
            case Weight::bold: face = typefaces->latoBold; break;
            case Weight::regular: face = typefaces->latoRegular; break;
        }
    }

    // Covers both a name that is not mapped and an embedded face that is null, so a mapped name
    // can still end in JUCE's lookup.
    return face != nullptr ? face : juce::LookAndFeel_V3::getTypefaceForFont (font);
}

void PluginLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool highlighted, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    g.fillRect (bounds);
    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    g.drawRect (bounds, 1.0f);

    // The hover look is laid over the finished button: a white veil at 0x12 of 255 (about 7%) and
    // then a white frame at 0xcc (80%) on top of the normal one. It has to stay last, or the
    // opaque parts of the button would cover it.
    if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillRect (bounds);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.drawRect (bounds, 1.0f);
    }
}

juce::Font PluginLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 25 pixels high gets an 18 pixel font.
    return juce::Font (EmbeddedTypefaces::latoTypefaceName, "regular", (float) buttonHeight * 0.72f);
}

void PluginLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

// Measures with the button's current height and ignores the height passed in, which gives the same
// font that `drawButtonText` uses. The button therefore needs its final height before it is
// measured.
int PluginLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int)
{
    return (int) std::ceil (getTextButtonFont (button, button.getHeight()).getStringWidthFloat (button.getButtonText()));
}

void PluginLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    // Leaves 2.5 pixels free on each side: a 100 x 20 editor is filled from 2.5 to 97.5 across and
    // from 2.5 to 17.5 down. The lower limit of 0 keeps editors smaller than 5 pixels from giving
    // a negative size.
    g.fillRect (juce::Rectangle<float> (2.5f, 2.5f, (float) juce::jmax (0, width - 5), (float) juce::jmax (0, height - 5)));
}

void PluginLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x99));
    g.drawRect (0, 0, width, height);
}

void PluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // `true` counts the children as well. The box's text label is a child lying over it, and
    // without this the hover look would vanish while the mouse is on the text.
    const bool over = box.isMouseOver (true);
    const bool enabled = box.isEnabled();
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);

    g.setColour (over ? background.brighter (0.15f) : background);
    g.fillRect (0, 0, width, height);

    // The selected item's image, when it has one, stands in for its text, stretched over the box.
    // It goes over the background (drawn first, the fill would hide it) and is not shifted by
    // half its own size (that would push most of a stretched image out of the box).
    if (auto* menu = box.getRootMenu())
    {
        // The iterator does not descend into submenus, so only images of top-level items are
        // found. The first item that has the selected id and an image ends the search.
        for (juce::PopupMenu::MenuItemIterator items (*menu); items.next();)
        {
            auto& item = items.getItem();
            if (item.itemID != box.getSelectedId() || item.image == nullptr)
                continue;

            auto& drawable = *item.image;
            // A drawable without a size would give an empty snapshot, so it first takes the size
            // of the box. This changes the menu item's own drawable, which keeps that size
            // afterwards.
            if (drawable.getWidth() == 0 || drawable.getHeight() == 0)
                drawable.setBounds (0, 0, box.getWidth(), box.getHeight());
            // The scale factors stretch each axis separately and do not keep the proportions: a 32
            // x 32 snapshot in a 96 x 24 box is scaled by 3 across and 0.75 down.
            const auto snapshot = drawable.createComponentSnapshot (drawable.getLocalBounds(), true, 1.0f);
            if (snapshot.isValid())
                g.drawImageTransformed (snapshot, juce::AffineTransform::scale ((float) box.getWidth() / (float) snapshot.getWidth(),
                                                                                (float) box.getHeight() / (float) snapshot.getHeight()));
            break;
        }
    }

    // `false` asks about the box alone, so focus held by a child does not select the focused
    // outline.
    g.setColour (box.hasKeyboardFocus (false) && enabled ? box.findColour (juce::ComboBox::focusedOutlineColourId)
                                                         : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height);

    // The arrow gets the largest square that fits the button area, centred in it. A button area of
    // 30 x 20 gives a side of 20, moved 5 pixels to the right and 0 down.
    const float side = (float) juce::jmin (buttonW, buttonH);
    const juce::Rectangle<float> arrowArea ((float) buttonX + ((float) buttonW - side) * 0.5f,
                                            (float) buttonY + ((float) buttonH - side) * 0.5f, side, side);
    const auto arrowFill = over ? background.withAlpha ((juce::uint8) 0x33) : juce::Colours::transparentBlack;
    const auto arrowColour = box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (enabled ? 1.0f : 0.3f);
    Styles::drawDropDownArrow (g, arrowFill, arrowColour, arrowArea, 0.7f);

    // Drawn last so that the hover frame covers the outline drawn above. A disabled box gets no
    // hover frame, though its background still brightens.
    if (enabled && over)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.drawRect (0, 0, width, height);
    }
}

juce::PopupMenu::Options PluginLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // A box outside any plug-in editor gives a null parent here, and the menu then opens as a
    // window of its own.
    return juce::LookAndFeel_V3::getOptionsForComboBoxPopupMenu (box, label)
        .withParentComponent (box.findParentComponentOfClass<juce::AudioProcessorEditor>());
}

void PluginLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its child text editor shows the text; drawing it here too
    // would put the old text behind the new.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (font);
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line limit is the number of whole font heights that fit the area: 30 pixels with a
        // 12 pixel font allow 2 lines. The minimum of 1 keeps text in labels lower than their
        // font.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}

void PluginLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    const int decimals = (int) slider.getInterval();
    // Turns a pixel position into a fraction of the track: with x = 40 and width = 200, pixel 90
    // gives 0.25. The width is 0 when `getSliderLayout` has no room left, hence the check.
    auto position = [x, width] (float pixel) { return width > 0 ? (pixel - (float) x) / (float) width : 0.0f; };
    auto text = [decimals] (double value) { return formatSliderValue (value, decimals); };

    Styles::Panel::Components::Slider::Description description;
    switch (style)
    {
        case juce::Slider::LinearHorizontal:
            description.positions.add (position (sliderPos));
            description.texts.add (text (slider.getValue()));
            break;
        case juce::Slider::TwoValueHorizontal:
        case juce::Slider::ThreeValueHorizontal:
        {
            const float a = position (minSliderPos), b = position (maxSliderPos);
            // Sorted, because `drawValueSlider` expects ascending positions and gives the first
            // box the left side of its marker.
            description.positions.addArray ({ juce::jmin (a, b), juce::jmax (a, b) });
            description.texts.addArray ({ text (slider.getMinValue()), text (slider.getMaxValue()) });
            if (style == juce::Slider::ThreeValueHorizontal)
            {
                const float current = position (sliderPos);
                int index = 0;
                // Finds the ascending place of the current value: 0.5 among {0.2, 0.8} goes to
                // index 1. The `<=` puts it after an equal entry, so a current value resting on
                // the minimum still comes second and matches its text at index 1.
                while (index < description.positions.size() && description.positions[index] <= current)
                    ++index;
                description.positions.insert (index, current);
                description.texts.insert (1, text (slider.getValue()));
            }
            break;
        }
        default:
            break;
    }

    // The `<=` is intended: n thumbs make n + 1 segments, and a segment without a fill would be
    // painted black. A style without thumbs here still gets one fill for the whole track.
    for (int i = 0; i <= description.positions.size(); ++i)
        description.fills.add (juce::FillType (slider.findColour (juce::Slider::backgroundColourId)));
    description.minimumText = text (slider.getMinimum());
    description.maximumText = text (juce::jmax (slider.getMaximum(), slider.getMinimum()));
    description.fullBounds = slider.getLocalBounds();
    description.trackBounds = { x, y, width, height };
    description.enabled = slider.isEnabled();
    Styles::Panel::Components::Slider::drawValueSlider (g, description);
}

juce::Slider::SliderLayout PluginLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // A slider 200 pixels wide gets a 120 pixel track starting at 40. At 80 pixels or less the
    // track width is 0, not negative.
    layout.sliderBounds = { 40, 0, juce::jmax (0, slider.getWidth() - 80), juce::jmax (0, slider.getHeight()) };
    return layout;
}

juce::Font PluginLookAndFeel::getLabelFont()
{
    return juce::Font (EmbeddedTypefaces::latoTypefaceName, "medium", 12.0f);
}

juce::BorderSize<float> PluginLookAndFeel::getGridMargins()
{
    return juce::BorderSize<float> (16.0f);
}

std::unique_ptr<juce::LookAndFeel> PluginLookAndFeel::createPanelLookAndFeel()
{
    // The new object is separate from this one and belongs to the caller, who has to keep it alive
    // as long as components use it.
    return std::make_unique<Styles::Panel::LookAndFeel>();
}

std::unique_ptr<juce::Component> PluginLookAndFeel::createBackgroundComponent (juce::Colour colour)
{
    return std::make_unique<BackgroundComponent> (juce::FillType (colour), 0);
}

juce::Path PluginLookAndFeel::createProductLogoPath (int arrangement)
{
    // The leading `::` picks the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::createProductLogoPath (arrangement);
}
