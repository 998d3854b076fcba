/*
 * Draws the scale lines and their labels on both sides from a list of grid marks. A new scale,
 * converter or size runs the converter and then update, which measures the labels, places the
 * marks, drops the cached image and requests a repaint. paintView redraws the image only when it
 * is missing or the pixel scale differs. The position and label area arrays run parallel to the
 * marks, so they have to be rebuilt whenever the marks change.
 */
#include "ui/views/BarMeterGridView.h"

#include <cmath>

namespace
{
// Glyphs are requested for these characters, both at construction and for a new look-and-feel
// font.
const juce::Array<juce::juce_wchar> labelCharacters { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '.', '+' };
const juce::Array<juce::juce_wchar> fixedAdvanceCharacters { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-' };

juce::Font constructionLabelFont()
{
    return juce::Font ("lato", "medium", 10.0f);
}

constexpr float defaultMargin = 10.0f;

/** Used when neither the grid nor its look-and-feel defines a colour. */
juce::Colour fallbackColour (int colourId)
{
    const auto line = juce::Colour (0xff3c3d43);
    switch (colourId)
    {
        case BarMeterGridView::hotZoneLineColourId: return juce::Colour (0xff2c2f36);
        case BarMeterGridView::emphasisedLineColourId:
        case BarMeterGridView::referenceLineColourId: return line.brighter (0.4f);
        case BarMeterGridView::labelColourId: return juce::Colour (0xff8f95a3);
        // Scale point lines end up here, as does any identifier not listed above.
        default: return line;
    }
}
} // namespace

BarMeterGridView::BarMeterGridView()
    : labelGlyphs (constructionLabelFont(), labelCharacters)
{
    // The insets have to be known before the marks are laid out, because layOutMarks derives the
    // usable height and the label width from them.
    updateLabelInsets();
    layOutMarks();
    setOpaque (false);
}

BarMeterGridView::~BarMeterGridView() = default;

void BarMeterGridView::setMarkConverter (std::unique_ptr<ScaleDescriptionToGridMarkConverterBase> newConverter)
{
    converter = std::move (newConverter);
    scaleDescriptionChanged();
}

BarMeterGridView::LookAndFeelMethods* BarMeterGridView::findLookAndFeelMethods()
{
    return dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
}

void BarMeterGridView::scaleDescriptionChanged()
{
    // Without a converter the marks already present stay and are only laid out again, so setting a
    // null converter does not clear the grid.
    if (converter != nullptr)
        marks = converter->convert (getScaleDescription());
    update();
}

void BarMeterGridView::afterResized()
{
    scaleDescriptionChanged();
}

void BarMeterGridView::afterLookAndFeelChanged()
{
    // The glyphs must be added before update, which measures the label widths with them.
    if (auto* lf = findLookAndFeelMethods())
        labelGlyphs.addGlyphs (lf->getLabelFont(), labelCharacters);
    update();
}

void BarMeterGridView::update()
{
    updateLabelInsets();
    layOutMarks();
    gridImage = {};
    markAll (updateAllActionId);
}

// Colours do not affect the layout, so dropping the image is enough.
void BarMeterGridView::colourChanged()
{
    gridImage = {};
    markAll (updateAllActionId);
}

void BarMeterGridView::updateLabelInsets()
{
    const float glyphHeight = labelGlyphs.getFont().getHeight();

    float widest = 0.0f;
    // With no marks to measure, a typical wide label reserves the column, so the insets are not
    // zero before the first scale arrives.
    if (marks.empty())
        widest = labelGlyphs.getStringWidth ("-999", fixedAdvanceCharacters);
    else
        for (const auto& mark : marks)
            widest = juce::jmax (widest, labelGlyphs.getStringWidth (juce::String::fromUTF8 (mark.label.c_str()), fixedAdvanceCharacters));

    // Half a glyph height above and below leaves room for the labels centred on the outermost
    // marks.
    labelInsets = { glyphHeight / 2.0f, widest, glyphHeight / 2.0f, widest };
}

void BarMeterGridView::layOutMarks()
{
    // Reset on every call, so margins from an earlier look-and-feel do not survive a change to one
    // that defines none.
    margins = { defaultMargin, defaultMargin, defaultMargin, defaultMargin };
    juce::Font labelFont;
    if (auto* lf = findLookAndFeelMethods())
    {
        margins = lf->getGridMargins();
        labelFont = lf->getLabelFont();
    }

    markPositions.clearQuick();
    leftLabelAreas.clearQuick();
    rightLabelAreas.clearQuick();

    const int top = juce::roundToInt (margins.getTop() + labelInsets.getTop());
    const int span = getHeight() - juce::roundToInt (margins.getBottom() + labelInsets.getBottom()) - top;
    const int bottom = top + span;
    const float labelWidth = labelInsets.getLeft();
    const float rowHeight = labelFont.getHeight();

    for (const auto& mark : marks)
    {
        // Position 0 is the bottom and 1 the top. With height 230, margins of 10 and insets of 5,
        // top is 15, span 200 and bottom 215: position 0.5 gives 115 and 1 gives 15. Position 0
        // would give 215, just outside the span, so it is limited to 214 and the one-pixel line
        // stays inside.
        const float y = juce::jmin ((float) bottom - 1.0f, (float) bottom - mark.relativePosition * (float) span);
        markPositions.add (y);
        leftLabelAreas.add ({ 0.0f, y - rowHeight / 2.0f, labelWidth, rowHeight });
        rightLabelAreas.add ({ (float) getWidth() - labelWidth, y - rowHeight / 2.0f, labelWidth, rowHeight });
    }
}

juce::Colour BarMeterGridView::colourOf (int colourId) const
{
    // Asks before looking up, because a JUCE look-and-feel asserts and returns black for a colour
    // nobody has set. Colours set on parent components are not considered.
    if (isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId))
        return findColour (colourId, false);
    return fallbackColour (colourId);
}

void BarMeterGridView::paintView (juce::Graphics& g)
{
    if (marks.empty() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The grid changes only with its marks, size, style and colours (each of which drops the
    // image): it is drawn once, at the pixel density of the screen, and then only copied.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (gridImage.isNull() || scale != gridImageScale)
    {
        gridImageScale = scale;
        // The image is measured in physical pixels: a 60 x 230 view at scale 2 gets 120 x 460.
        // Drawing is scaled up by 2 and the copy down by 0.5, so one image pixel meets one screen
        // pixel. It starts out transparent, which lets the background show between the lines.
        gridImage = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) getWidth() * scale),
                                 juce::roundToInt ((float) getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics ig (gridImage);
        ig.addTransform (juce::AffineTransform::scale (scale));
        drawGrid (ig);
    }

    if (scale == 1.0f)
        g.drawImageAt (gridImage, 0, 0);
    else
        g.drawImageTransformed (gridImage, juce::AffineTransform::scale (1.0f / scale));
}

void BarMeterGridView::drawGrid (juce::Graphics& g)
{
    const auto referenceColour = colourOf (referenceLineColourId);
    const auto emphasisedColour = colourOf (emphasisedLineColourId);
    const auto hotZoneColour = colourOf (hotZoneLineColourId);
    const auto scalePointColour = colourOf (scalePointLineColourId);
    const auto labelColour = colourOf (labelColourId);

    // The lines run between the two label columns. With width 100, insets of 20 and margins of 10
    // they go from 30 to 70.
    const int x0 = juce::roundToInt (labelInsets.getLeft() + margins.getLeft());
    const int x1 = getWidth() - juce::roundToInt (labelInsets.getRight() + margins.getRight());

    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto& mark = marks[i];
        switch (mark.kind)
        {
            case GridMark::reference: g.setColour (referenceColour); break;
            case GridMark::emphasised: g.setColour (emphasisedColour); break;
            case GridMark::hotZone: g.setColour (hotZoneColour); break;
            default: g.setColour (scalePointColour); break;
        }

        const int index = (int) i;
        const float position = index < markPositions.size() ? markPositions[index] : 0.0f;
        // Converting an infinite or huge position to int would be undefined, so such a mark is
        // left out together with its labels.
        if (! std::isfinite (position) || std::abs (position) > 1.0e6f)
            continue;

        // In a view too narrow for both columns the line is dropped, but the labels are still
        // drawn.
        if (x1 > x0)
            g.fillRect (x0, (int) position, x1 - x0, 1);

        if (index >= leftLabelAreas.size() || mark.label.empty())
            continue;

        // Needed for each mark, since the line colour was set on the same graphics context just
        // before.
        g.setColour (labelColour);
        const auto label = juce::String::fromUTF8 (mark.label.c_str());
        for (const auto& area : { leftLabelAreas[index], rightLabelAreas[index] })
        {
            juce::Path path;
            // The text is collected as a path, which then takes the current colour. Labels are
            // right-aligned in both columns, so their last characters line up.
            labelGlyphs.drawText (label, roundArea (area), juce::Justification::centredRight, false, labelCharacters, path);
            if (! path.isEmpty())
                g.fillPath (path);
        }
    }
}
