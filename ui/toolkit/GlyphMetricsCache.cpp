/*
 * Stores the outlines of a font's characters and assembles text from them as one path, without
 * laying the text out through the font again. addGlyphs fills the cache and the size extremes;
 * getStringWidth and drawText read them and use the same spacing, one unit between neighbouring
 * characters. Characters listed in `fixed` all take the width of the widest cached glyph, so
 * changing digits need not shift their neighbours.
 */
#include "ui/toolkit/GlyphMetricsCache.h"

#include <cmath>

GlyphMetricsCache::GlyphMetricsCache (const juce::Font& f, const juce::Array<juce::juce_wchar>& chars)
{
    addGlyphs (f, chars);
}

void GlyphMetricsCache::addGlyphs (const juce::Font& f, const juce::Array<juce::juce_wchar>& chars)
{
    // Replaces the earlier content: glyphs of a previous font or character set do not remain.
    glyphPaths.clear();
    font = f;
    characters = chars;
    minGlyphWidth = maxGlyphWidth = minGlyphHeight = maxGlyphHeight = 0.0f;

    juce::String text;
    for (auto c : characters)
        text += juce::String::charToString (c);

    juce::GlyphArrangement arrangement;
    // The huge width keeps the line from being curtailed. Glyphs are then paired with characters
    // by index.
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);

    const int count = juce::jmin (arrangement.getNumGlyphs(), characters.size());
    for (int j = 0; j < count; ++j)
    {
        juce::Path outline;
        arrangement.getGlyph (j).createPath (outline);
        const auto bounds = outline.getBounds();

        // The first glyph seeds the extremes; starting from the 0 set above would hold both minima
        // at 0.
        if (j == 0)
        {
            minGlyphWidth = maxGlyphWidth = bounds.getWidth();
            minGlyphHeight = maxGlyphHeight = bounds.getHeight();
        }
        else
        {
            minGlyphWidth = juce::jmin (minGlyphWidth, bounds.getWidth());
            maxGlyphWidth = juce::jmax (maxGlyphWidth, bounds.getWidth());
            minGlyphHeight = juce::jmin (minGlyphHeight, bounds.getHeight());
            maxGlyphHeight = juce::jmax (maxGlyphHeight, bounds.getHeight());
        }

        // Only the left offset is removed. The vertical position stays relative to the baseline,
        // so that characters line up when combined.
        outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), 0.0f));
        glyphPaths[characters[j]] = std::move (outline);
    }
}

const juce::Path& GlyphMetricsCache::outlineOf (juce::juce_wchar c) const
{
    const auto found = glyphPaths.find (c);
    // An uncached character gets an empty outline: it has no width of its own but still takes the
    // one-unit gap.
    return found != glyphPaths.end() ? found->second : emptyPath;
}

float GlyphMetricsCache::getStringWidth (const juce::String& text, const juce::Array<juce::juce_wchar>& fixed) const
{
    if (text.isEmpty())
        return -1.0f;

    float width = 0.0f;
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++count)
    {
        const auto c = p.getAndAdvance();
        width += fixed.contains (c) ? maxGlyphWidth : outlineOf (c).getBounds().getWidth();
    }
    // One gap fewer than there are characters: widths 5 and 7 give 12 + 1 = 13.
    return width + (float) (count - 1);
}

std::pair<float, float> GlyphMetricsCache::drawText (const juce::String& text, juce::Rectangle<int> area,
                                                     juce::Justification justification, bool scaleToFit,
                                                     const juce::Array<juce::juce_wchar>& fixed, juce::Path& output) const
{
    const bool startedEmpty = output.isEmpty();
    juce::Path laidOut;
    float x = 0.0f, tallest = 0.0f;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto& outline = outlineOf (c);
        const auto bounds = outline.getBounds();
        const float advance = fixed.contains (c) ? maxGlyphWidth : bounds.getWidth();
        tallest = juce::jmax (tallest, bounds.getHeight());
        // Centres the glyph in its advance: a glyph 4 wide in a fixed advance of 8 moves right by
        // 2.
        laidOut.addPath (outline, juce::AffineTransform::translation ((advance - bounds.getWidth()) * 0.5f + x, 0.0f));
        x += advance + 1.0f;
    }

    // Text without any outline, such as spaces alone, leaves `output` unchanged.
    if (laidOut.isEmpty())
        return { 0.0f, 0.0f };

    // Takes off the gap added after the last character: widths 5 and 7 bring x to 14, so the text
    // is 13 wide.
    const float textWidth = juce::jmax (0.0f, x - 1.0f);
    const auto outlineBounds = laidOut.getBounds();
    float width = textWidth, height = outlineBounds.getHeight(), top = outlineBounds.getY();

    if (scaleToFit && tallest > 0.0f && textWidth > 0.0f)
    {
        // Scales the height up to that of the tallest cached glyph, so text made of low characters
        // is not enlarged more than tall text. With a cached maximum of 20, and 10 for both the
        // tallest glyph here and the outline, the reference is 20.
        const float referenceHeight = std::ceil (maxGlyphHeight / tallest * outlineBounds.getHeight());
        if (referenceHeight > 0.0f)
        {
            // The smaller ratio fits both directions, and may enlarge. Text 13 wide with reference
            // height 20 in an area of 39 by 40 gives min (3, 2) = 2.
            const float scale = juce::jmin ((float) area.getWidth() / std::ceil (textWidth),
                                            (float) area.getHeight() / referenceHeight);
            laidOut.applyTransform (juce::AffineTransform::scale (scale));
            width *= scale;
            height *= scale;
            top *= scale;
        }
    }

    // Without a centring, right or bottom flag the text stays at the area's left and top.
    float x0 = (float) area.getX(), y0 = (float) area.getY();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x0 += ((float) area.getWidth() - width) * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x0 += (float) area.getWidth() - width;

    if (justification.testFlags (juce::Justification::verticallyCentred))
        y0 += ((float) area.getHeight() - height) * 0.5f;
    else if (justification.testFlags (juce::Justification::bottom))
        y0 += (float) area.getHeight() - height;

    // Subtracting `top` puts the highest point of the outline, not the baseline, at y0.
    laidOut.applyTransform (juce::AffineTransform::translation (x0, y0 - top));

    // Swapping avoids a copy when there is nothing to keep; otherwise the text is appended to the
    // caller's path.
    if (startedEmpty)
        output.swapWithPath (laidOut);
    else
        output.addPath (laidOut);

    return { width, height };
}

const juce::Array<juce::juce_wchar>& GlyphMetricsCache::decimalDigits()
{
    // Built on the first call and kept, so the returned reference remains valid.
    static const juce::Array<juce::juce_wchar> digits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    return digits;
}
