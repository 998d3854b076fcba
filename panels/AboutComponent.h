#pragma once

#include "ui/toolkit/TulmarLogo.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the about box: the maker's logo, the product logo below it and a centred block
    of text with the product's version, build and platform, the year and the maker, the credits
    and the libraries used. Paints no background of its own. Message thread. */
class AboutComponent : public juce::Component
{
public:
    AboutComponent();

    /** The maker's logo: 80 x 50, centred horizontally; at y 25 from a height of 100 on, else
        centred vertically. */
    void resized() override;
    void paint (juce::Graphics&) override;

    /** The about text for the given year, as painted. */
    static juce::AttributedString createText (int year);

    /** Where the product logo goes: 20 pixels wider than the maker's logo on both sides and
        40 pixels higher, starting 10 pixels below it. The logo covers this area, keeping its
        proportions, centred. */
    juce::Rectangle<float> getProductLogoArea() const;

private:
    tulmar::TulmarLogo makerLogo;
};
