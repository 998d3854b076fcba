/*
 * Keeps the number as a ready path: each change that affects it leads to rebuildNumber, which lays
 * out the text and marks its bounds for repainting, and paintView merely fills the result. The
 * path is the only state, so a new influence on the text or its size must also trigger a rebuild.
 */
#include "ui/views/SimpleNumericView.h"

namespace
{
const juce::Array<juce::juce_wchar> digits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
}

SimpleNumericView::SimpleNumericView()
{
    setOpaque (false);
    setColour (numberColourId, juce::Colour (0xfffbfafb));
    addViewableIDs ({ numberDisplayID });
}

SimpleNumericView::~SimpleNumericView() = default;

void SimpleNumericView::valueChanged (ViewValueIdentifier)
{
    rebuildNumber();
}

void SimpleNumericView::afterResized()
{
    rebuildNumber();
}

void SimpleNumericView::colourChanged()
{
    rebuildNumber();
}

void SimpleNumericView::valueTransformChanged()
{
    rebuildNumber();
}

void SimpleNumericView::scaleDescriptionChanged()
{
    BaseNumericView::scaleDescriptionChanged();
    rebuildNumber(); // the lowest point decides between the number and the placeholder
}

void SimpleNumericView::markNumberBounds()
{
    // The marked area reaches two pixels beyond the path on each side, so a 30 x 12 outline marks
    // 34 x 16.
    const auto b = numberPath.getBounds().toNearestInt();
    const int w = b.getWidth() < -3 ? 0 : b.getWidth() + 4;
    const int h = b.getHeight() < -3 ? 0 : b.getHeight() + 4;
    markArea (numberDisplayID, { b.getX() - 2, b.getY() - 2, w, h });
}

void SimpleNumericView::rebuildNumber()
{
    if (! hasValue (numberDisplayID))
    {
        if (! numberPath.isEmpty())
        {
            // The bounds come from the path, so they must be marked before it is cleared, or the
            // old number would stay on screen.
            markNumberBounds();
            numberPath.clear();
        }
        return;
    }

    const auto& glyphs = getGlyphCache();
    const float referenceWidth = glyphs.getStringWidth ("-99.9", digits);
    // The reference text is scaled to fill the width: at width 60, a reference width of 30 and a
    // glyph height of 12 give scale 2 and an area 24 high, centred vertically. An unknown
    // reference width gives a flat area instead of a division by zero.
    const float scale = referenceWidth > 0.0f ? (float) getWidth() / referenceWidth : 0.0f;
    const float areaHeight = glyphs.getMaxGlyphHeight() * scale;
    const juce::Rectangle<float> area ((float) (getWidth() / 2) - (float) getWidth() / 2.0f,
                                       (float) (getHeight() / 2) - areaHeight / 2.0f,
                                       (float) getWidth(), areaHeight);

    juce::String text;
    if (getNumberText (numberDisplayID, text))
        addNumberGlyphs (text, true, juce::Justification::centredRight, area, numberPath);
    else
        addNumberGlyphs (getNoNumberText(), false, juce::Justification::centred, area, numberPath);

    markNumberBounds();
}

void SimpleNumericView::paintView (juce::Graphics& g)
{
    const auto bounds = numberPath.getBounds();
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f && ! g.getClipBounds().isEmpty())
    {
        g.setColour (findColour (numberColourId));
        g.fillPath (numberPath);
    }

    // The tint lies over the number and covers the whole view, even when there is no number.
    if (isMouseOver (false))
        g.fillAll (hoverTint);
}

void SimpleNumericView::mouseUp (const juce::MouseEvent&)
{
    fire (getNumberClickEvent());
}
