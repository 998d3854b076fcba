/*
 * Walks a component tree with a token list, consuming tokens from the front as it descends, and
 * uses that search to recolour drawables. select recurses once per level and asks matches about
 * each child; a branch ends when its tokens are used up, and the component reached there is the
 * result. recolourDrawable gathers the shapes first and changes fills afterwards.
 */
#include "ui/toolkit/ComponentSelection.h"

namespace tulmar
{

bool ComponentSelection::matches (juce::Component& child, const juce::String& token)
{
    if (token.isEmpty())
        return false;
    if (token.startsWithChar ('!'))
    {
        // Strips all leading marks at once, so "!!a" means the same as "!a", not "a". A lone "!"
        // leaves nothing to negate and matches no child.
        const auto positive = token.trimCharactersAtStart ("!");
        return positive.isNotEmpty() && ! matches (child, positive);
    }
    if (token == "*" || token == "**")
        return true;
    // typeid on a reference to a polymorphic object yields its run-time type, so the comparison
    // sees the most derived class.
    if (token.startsWithChar ('[') && token.endsWithChar (']'))
        return juce::String (typeid (child).name()) == token.substring (1, token.length() - 1);
    if (token.startsWithChar ('{') && token.endsWithChar ('}'))
        return child.getName() == token.substring (1, token.length() - 1);
    return child.getComponentID() == token;
}

juce::Array<juce::Component*> ComponentSelection::select (juce::Component& component, const juce::StringArray& tokens)
{
    juce::Array<juce::Component*> result;
    // Also ends the recursion: the caller has matched this component with the last token.
    if (tokens.isEmpty())
    {
        result.add (&component);
        return result;
    }

    const auto rest = [&] (int from) {
        juce::StringArray r;
        for (int i = from; i < tokens.size(); ++i)
            r.add (tokens[i]);
        return r;
    };

    if (tokens[0] == "**")
    {
        // A trailing "**" yields the direct children only, since each of them already counts as a
        // match.
        if (tokens.size() == 1)
        {
            for (auto* child : component.getChildren())
                result.add (child);
            return result;
        }

        juce::Array<juce::Component*> matched, others;
        for (auto* child : component.getChildren())
            (matches (*child, tokens[1]) ? matched : others).add (child);

        // A match uses up both "**" and the token after it. With { "**", "a", "b" }, a child "a"
        // is searched for just { "b" }.
        for (auto* m : matched)
        {
            if (tokens.size() == 2)
                result.add (m);
            else
                result.addArray (select (*m, rest (2)));
        }
        // The other children keep the full list, so "**" stays in force one level deeper. Matches
        // of this level therefore come before deeper ones.
        for (auto* o : others)
            result.addArray (select (*o, tokens));
        return result;
    }

    for (auto* child : component.getChildren())
        if (matches (*child, tokens[0]))
            result.addArray (select (*child, rest (1)));
    return result;
}

namespace
{
bool isVisibleFill (const juce::FillType& fill)
{
    if (fill.isGradient())
    {
        const auto* g = fill.gradient.get();
        for (int i = 0; g != nullptr && i < g->getNumColours(); ++i)
            if (! g->getColour (i).isTransparent())
                return true;
        return false;
    }
    return ! fill.colour.isTransparent();
}
} // namespace

void recolourDrawable (juce::Drawable& drawable, juce::Colour colour)
{
    juce::Array<juce::Component*> shapes;
    // The root needs its own test, because select with tokens returns only components below it.
    if (dynamic_cast<juce::DrawableShape*> (&drawable) != nullptr)
        shapes.add (&drawable);
    shapes.addArray (ComponentSelection::select (drawable, { "**", ComponentSelection::typeToken<juce::DrawableShape>() }));
    shapes.addArray (ComponentSelection::select (drawable, { "**", ComponentSelection::typeToken<juce::DrawablePath>() }));

    for (auto* c : shapes)
    {
        if (auto* shape = dynamic_cast<juce::DrawableShape*> (c))
        {
            // Skipping invisible fills keeps an outline-only shape from turning into a solid one.
            if (isVisibleFill (shape->getFill()))
                shape->setFill (colour);
            if (isVisibleFill (shape->getStrokeFill()))
                shape->setStrokeFill (colour);
        }
    }
}

} // namespace tulmar
