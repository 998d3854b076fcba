#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One colour theme in the theme menu of the setup panel: the theme's colours as bands from left
    to right, each narrower than the one before (band i spans log2 (1 + i / n) to log2 (1 + (i + 1)
    / n) of the width), darkening towards the left end; the lowest two pixel rows stay clear.
    While the mouse is over it, the preview pulses once a second by showing only a left part of
    itself. A click selects its menu item. The drawing is kept in an image rebuilt on each resize.
    Message thread. */
class ColorThemePreviewComponent : public juce::PopupMenu::CustomComponent,
                                   private juce::Timer
{
public:
    ColorThemePreviewComponent (const juce::String& name, const std::vector<juce::Colour>& colours);
    ~ColorThemePreviewComponent() override;

    /** 100 wide, one row unit high. */
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The share of the preview shown under the mouse at `milliseconds` of wall-clock time: it
        runs from 0.5 to 1 and back once per second. */
    static float getPulseLevel (juce::int64 milliseconds);

    const juce::String& getThemeName() const noexcept { return themeName; }

private:
    void timerCallback() override;
    bool isMouseInside() const;
    float getScale() const;

    const juce::String themeName;
    const std::vector<juce::Colour> colours;
    juce::Image preview;
    int idealWidth = 100, idealHeight = 0;
};
