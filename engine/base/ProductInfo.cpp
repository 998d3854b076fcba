/*
 * Joins the version and build id macros, each with a fallback; with neither defined the text is
 * "0.0.0+dev".
 */
#include "engine/base/ProductInfo.h"

#ifndef ORVALA_VERSION_TEXT
 #define ORVALA_VERSION_TEXT "0.0.0"
#endif
#ifndef ORVALA_BUILD_ID
 #define ORVALA_BUILD_ID "dev"
#endif

namespace ProductInfo
{

juce::String getBuildId()
{
    const juce::String id (ORVALA_BUILD_ID);
    // Covers a macro defined as empty text.
    return id.isNotEmpty() ? id : juce::String ("dev");
}

juce::String getVersionText()
{
    return juce::String (ORVALA_VERSION_TEXT) + "+" + getBuildId();
}

} // namespace ProductInfo
