#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tulmar
{

/** Shows one drawable fitted into its bounds, centred, keeping its proportions. Message thread. */
class DrawableComponent : public juce::Component
{
public:
    explicit DrawableComponent (std::unique_ptr<juce::Drawable> drawableToShow);
    ~DrawableComponent() override;

    void resized() override;

private:
    std::unique_ptr<juce::Drawable> drawable;
};

} // namespace tulmar
