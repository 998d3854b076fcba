/*
 * Turns embedded font data into JUCE typefaces, one per member, when the set is constructed.
 */
#include "editor/styles/EmbeddedTypefaces.h"

#include "OrvalaBinaryData.h"

namespace
{
juce::Typeface::Ptr createFace (const char* data, int size)
{
    // Missing or empty data gives a null pointer without asking JUCE to parse it, so code that
    // uses a face must be ready for null.
    if (data == nullptr || size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

EmbeddedTypefaces::EmbeddedTypefaces()
    : latoHairline (createFace (OrvalaBinaryData::LatoHairline_ttf, OrvalaBinaryData::LatoHairline_ttfSize)),
      latoLight (createFace (OrvalaBinaryData::LatoLight_ttf, OrvalaBinaryData::LatoLight_ttfSize)),
      latoRegular (createFace (OrvalaBinaryData::LatoRegular_ttf, OrvalaBinaryData::LatoRegular_ttfSize)),
      latoBold (createFace (OrvalaBinaryData::LatoBold_ttf, OrvalaBinaryData::LatoBold_ttfSize)),
      product (createFace (OrvalaBinaryData::LatoMedium_ttf, OrvalaBinaryData::LatoMedium_ttfSize))
{
}
