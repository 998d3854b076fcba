/*
 * Builds the logo outline from two embedded SVG files. Each is parsed and moved to the origin by
 * `parseEmbeddedPath`; the word mark is then shifted relative to the emblem and merged into the
 * same path. Nothing is cached, so each call parses the artwork again.
 */
#include "editor/styles/ProductLogo.h"

#include "OrvalaBinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The outline of the one path element of an embedded SVG file, moved so its bounds start at (0, 0). */
juce::Path parseEmbeddedPath (const char* svgData, int svgSize)
{
    juce::Path path;
    // If the XML does not parse or the root has no direct "path" child, the path stays empty and
    // the function returns it that way.
    if (const auto svg = juce::parseXML (juce::String::fromUTF8 (svgData, svgSize)))
        if (const auto* element = svg->getChildByName ("path"))
            path = juce::Drawable::parseSVGPath (element->getStringAttribute ("d"));

    const auto bounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));
    return path;
}
} // namespace

juce::Path createProductLogoPath (ProductLogoArrangement arrangement)
{
    return createProductLogoPath ((int) arrangement);
}

juce::Path createProductLogoPath (int arrangement)
{
    constexpr float spacing = 10.0f;
    auto logo = parseEmbeddedPath (OrvalaBinaryData::ProductEmblem_svg, OrvalaBinaryData::ProductEmblem_svgSize);
    if (arrangement == (int) ProductLogoArrangement::emblemOnly)
        return logo;

    const auto emblem = logo.getBounds();
    auto wordMark = parseEmbeddedPath (OrvalaBinaryData::ProductWordMark_svg, OrvalaBinaryData::ProductWordMark_svgSize);
    const auto word = wordMark.getBounds();

    // Both marks start at (0, 0), so the shift is the final position. For a 100 x 80 emblem and a
    // 60 x 20 word mark, the right-hand form moves the word mark by (110, 30) and the lower form
    // by (20, 90).
    if (arrangement == (int) ProductLogoArrangement::wordMarkRight)
        wordMark.applyTransform (juce::AffineTransform::translation (emblem.getWidth() + spacing, (emblem.getHeight() - word.getHeight()) * 0.5f));
    else if (arrangement == (int) ProductLogoArrangement::wordMarkBelow)
        wordMark.applyTransform (juce::AffineTransform::translation ((emblem.getWidth() - word.getWidth()) * 0.5f, emblem.getHeight() + spacing));

    logo.addPath (wordMark);
    return logo;
}
