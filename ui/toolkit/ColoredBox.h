#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulmar
{

/** A component filled with the colour its owner sets on it under one colour identifier (read
    from the box itself, not inherited). Message thread. */
class ColoredBox : public juce::Component
{
public:
    explicit ColoredBox (int colourIdToUse);

    /** A box filled with `colour` under its own identifier. */
    static std::unique_ptr<ColoredBox> withColour (juce::Colour colour);

    void paint (juce::Graphics& g) override;

    /** The identifier `withColour` uses. */
    static constexpr int boxColourId = 0x7f000101;

private:
    const int colourId;
};

} // namespace tulmar
