#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The title of a setup row, with an optional subtitle under it: lines of text, each in its own
    font, colour and justification. The height is shared out equally, a band of round (height /
    lines) per line (the last one takes what is left); a line too long for the width is narrowed
    down to `minimumHorizontalScale` and then ends in an ellipsis. Message thread. */
class Headline : public juce::Component
{
public:
    struct Line
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        juce::Justification justification { juce::Justification::centredLeft };
    };

    explicit Headline (std::vector<Line> lines);

    const std::vector<Line>& getLines() const noexcept { return lines; }

    static constexpr float minimumHorizontalScale = 0.7f;

    void paint (juce::Graphics&) override;

private:
    std::vector<Line> lines;
};
