#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>

/** The outline of every character of a small character set in one font, for laying out numbers
    glyph by glyph without font work while painting. Characters named as fixed-width all advance
    by the widest cached outline, so a changing number does not jitter.

    Each cached outline is shifted so that its left edge lies at x = 0, with the baseline at
    y = 0; a character outside the set has no outline and zero width. Each character of the set
    must give exactly one glyph in the font. Message thread (or any one thread at a time).

    @code
    GlyphMetricsCache cache (font, { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '.' });
    juce::Path path;
    cache.drawText ("-23.0", area, juce::Justification::centredRight, true, digits, path);
    g.fillPath (path);
    @endcode */
class GlyphMetricsCache
{
public:
    GlyphMetricsCache (const juce::Font& font, const juce::Array<juce::juce_wchar>& characters);

    /** Replaces the font, the character set and every cached outline. */
    void addGlyphs (const juce::Font& font, const juce::Array<juce::juce_wchar>& characters);

    /** The laid-out width of `text`: each character advances by the widest outline when it is one
        of `fixed`, else by its own outline's width (0 when not cached), plus one unit per gap
        between characters. An empty text gives -1. */
    float getStringWidth (const juce::String& text, const juce::Array<juce::juce_wchar>& fixed) const;

    /** Appends the outlines of `text` to `output` (pass it empty), laid out as for
        `getStringWidth` with each narrow fixed-width glyph centred in its cell, optionally scaled
        uniformly to fit `area` (enlarging too; the reference height is that of the tallest cached
        glyph, so a text of short glyphs keeps its size relative to digits), and placed in `area`
        by the justification's horizontal and vertical flags. Returns the placed text's width and
        height. Text without any outline (empty, spaces only) appends nothing and returns (0, 0). */
    std::pair<float, float> drawText (const juce::String& text, juce::Rectangle<int> area,
                                      juce::Justification justification, bool scaleToFit,
                                      const juce::Array<juce::juce_wchar>& fixed, juce::Path& output) const;

    /** The characters 0 to 9: the usual fixed-width set. */
    static const juce::Array<juce::juce_wchar>& decimalDigits();

    const juce::Font& getFont() const noexcept { return font; }
    const juce::Array<juce::juce_wchar>& getCharacters() const noexcept { return characters; }
    float getMinGlyphWidth() const noexcept { return minGlyphWidth; }
    float getMaxGlyphWidth() const noexcept { return maxGlyphWidth; }
    float getMinGlyphHeight() const noexcept { return minGlyphHeight; }
    /** The height of the tallest cached outline. */
    float getMaxGlyphHeight() const noexcept { return maxGlyphHeight; }

private:
    const juce::Path& outlineOf (juce::juce_wchar c) const;

    juce::Font font;
    juce::Array<juce::juce_wchar> characters;
    juce::Path emptyPath;
    float minGlyphWidth = 0.0f, maxGlyphWidth = 0.0f, minGlyphHeight = 0.0f, maxGlyphHeight = 0.0f;
    std::map<juce::juce_wchar, juce::Path> glyphPaths;
};
