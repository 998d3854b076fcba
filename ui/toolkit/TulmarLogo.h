#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tulmar
{

/** The maker's logo: a mark of three bubbles above the word "tulmar", each part in a colour of its
    own, fitted into the component keeping its proportions, centred. Message thread. */
class TulmarLogo : public juce::Component
{
public:
    /** `bubblesFill` colours the mark, `wordMarkFill` the word mark. */
    TulmarLogo (const juce::FillType& bubblesFill, const juce::FillType& wordMarkFill);
    ~TulmarLogo() override;

    void resized() override;

    /** The artwork: an SVG document of 800 x 800 units with the paths "tulmar" (the word, as
        outlines) and "bubbles" (editor/resources/TulmarLogo.svg, drawn by tools/draw_maker_logo.py). */
    static juce::String getArtwork();

private:
    std::unique_ptr<juce::Drawable> drawable;
};

/** Fits a drawable into (0, 0, width, height), centred, keeping its proportions (nothing for
    an area under one pixel). */
void fitDrawableInto (juce::Drawable& drawable, int width, int height);

} // namespace tulmar
