#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <typeinfo>

namespace tulmar
{

/** Selects components below a component by a list of tokens, matched against children level by
    level: "*" any child; "**" any depth (a match is not searched below); "[type]" a child whose
    run-time type name is exactly that (see typeToken); "{name}" a child of that component name;
    anything else a child of that component ID; a leading "!" negates a token; an empty token
    matches nothing. No tokens select the component itself. Message thread. */
struct ComponentSelection
{
    static juce::Array<juce::Component*> select (juce::Component& component, const juce::StringArray& tokens);

    /** The "[type]" token of a type (its run-time type name, so derived types do not match). */
    template <typename T>
    static juce::String typeToken()
    {
        return "[" + juce::String (typeid (T).name()) + "]";
    }

    /** Whether one child matches one token. */
    static bool matches (juce::Component& child, const juce::String& token);
};

/** Recolours a drawable: every shape of it (itself, and the shapes and paths below it) whose fill
    is visible, that is not fully transparent (a gradient counts as transparent when all its
    stops are, or it has none), gets the plain colour; the same for its stroke. Message thread. */
void recolourDrawable (juce::Drawable& drawable, juce::Colour colour);

} // namespace tulmar
