#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typefaces compiled into the program: four Lato weights and the product's display face.
    Each is created once from its embedded data and shared by every look-and-feel that holds a
    `juce::SharedResourcePointer<EmbeddedTypefaces>`; the set is deleted with the last holder, so
    nothing outlives JUCE when a host unloads the plug-in. A face whose data cannot be read stays
    null. Message thread. */
class EmbeddedTypefaces
{
public:
    EmbeddedTypefaces();

    juce::Typeface::Ptr latoHairline; ///< Lato Hairline (weight 250), the "thin" style
    juce::Typeface::Ptr latoLight;    ///< Lato Light (300)
    juce::Typeface::Ptr latoRegular;  ///< Lato Regular (400)
    juce::Typeface::Ptr latoBold;     ///< Lato Bold (700)
    juce::Typeface::Ptr product;      ///< the product's display face (Lato Medium, 500)

    /** The typeface name that selects the product face ("orvala", compared ignoring case). */
    static constexpr const char* productTypefaceName = "orvala";
    /** The typeface name that selects the Lato faces (compared ignoring case). */
    static constexpr const char* latoTypefaceName = "lato";

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};
