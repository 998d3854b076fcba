/*
 * Owns a drawable, shows it as a child and refits it on each resize; a null drawable is accepted
 * and leaves the component empty.
 */
#include "ui/toolkit/DrawableComponent.h"

#include "ui/toolkit/TulmarLogo.h"

namespace tulmar
{

DrawableComponent::DrawableComponent (std::unique_ptr<juce::Drawable> d)
    : drawable (std::move (d))
{
    if (drawable != nullptr)
        addAndMakeVisible (*drawable);
}

DrawableComponent::~DrawableComponent() = default;

void DrawableComponent::resized()
{
    if (drawable != nullptr)
        fitDrawableInto (*drawable, getWidth(), getHeight());
}

} // namespace tulmar
