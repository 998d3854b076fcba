/*
 * Folds the modifiers into one template, applies it to the names and caches the joined result as
 * the text form that equality and ordering use. Every constructor defined here ends with
 * updateTextForm(), and no method changes names or modifiers afterwards, so the cached text cannot
 * go stale. Code that changes either list in place would have to rebuild it.
 */
#include "profiles/identifiers/RealtimeParameterIdentifier.h"

#include "profiles/identifiers/ParameterIdentifiers.h"

namespace
{
constexpr const char* placeholder = "@";

juce::StringArray stringsFromVar (const juce::var& v)
{
    juce::StringArray strings;
    if (const auto* elements = v.getArray())
        for (const auto& element : *elements)
            strings.add (element.toString());
    return strings;
}
} // namespace

RealtimeParameterIdentifier::RealtimeParameterIdentifier (const juce::String& text)
{
    // The empty last argument means that no character quotes, so a ";" between quotation marks
    // splits as well.
    names.addTokens (text, ";", "");
    updateTextForm();
}

RealtimeParameterIdentifier::RealtimeParameterIdentifier (const juce::StringArray& newNames)
    : names (newNames)
{
    updateTextForm();
}

RealtimeParameterIdentifier::RealtimeParameterIdentifier (const RealtimeParameterIdentifier& base, const juce::String& modifier)
    : names (base.names), modifiers (base.modifiers)
{
    modifiers.add (modifier);
    updateTextForm();
}

RealtimeParameterIdentifier::RealtimeParameterIdentifier (juce::StringArray newNames, juce::StringArray newModifiers)
    : names (std::move (newNames)), modifiers (std::move (newModifiers))
{
    updateTextForm();
}

void RealtimeParameterIdentifier::updateTextForm()
{
    const auto text = getModifiedNames().joinIntoString (";");
    // juce::Identifier does not accept an empty string, so an empty text maps to the default, null
    // identifier.
    textForm = text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}

juce::String RealtimeParameterIdentifier::getModifierTemplate() const
{
    juce::String folded (placeholder);
    // Later modifiers wrap earlier ones: "@ hold" then "@ ppm" folds from "@" to "@ hold" to "@
    // hold ppm". A modifier without "@" would drop everything folded before it.
    for (const auto& modifier : modifiers)
        folded = modifier.replace (placeholder, folded);
    return folded;
}

juce::String RealtimeParameterIdentifier::applyTemplate (const juce::String& name) const
{
    return getModifierTemplate().replace (placeholder, name);
}

juce::StringArray RealtimeParameterIdentifier::getModifiedNames() const
{
    const auto folded = getModifierTemplate();
    juce::StringArray modified;
    for (const auto& name : names)
        modified.add (folded.replace (placeholder, name));
    return modified;
}

juce::String RealtimeParameterIdentifier::getLongName() const
{
    juce::String best;
    for (const auto& name : names)
        if (name.length() > best.length())
            best = name;
    return applyTemplate (best);
}

juce::String RealtimeParameterIdentifier::getShortName() const
{
    // The search starts from the length of the modified long name, so that with modifiers every
    // name qualifies; the template is applied once, to the chosen plain name.
    juce::String best;
    for (const auto& name : names)
        if (name.length() > best.length())
            best = name;
    auto bestLength = applyTemplate (best).length();
    // For "True Peak" and "TP" with "@ hold" the limit starts at 14, the length of "True Peak
    // hold". "True Peak" (9) passes, then "TP" (2), and the result is "TP hold". The strict
    // comparison keeps the first of equally short names.
    for (const auto& name : names)
    {
        if (name.length() < bestLength)
        {
            best = name;
            bestLength = name.length();
        }
    }
    return applyTemplate (best);
}

RealtimeParameterIdentifier RealtimeParameterIdentifier::withoutModifier (const juce::String& modifier) const
{
    auto remaining = modifiers;
    remaining.removeString (modifier, false);
    // Goes through the constructor because dropping a modifier changes the text form, and with it
    // the identity.
    return RealtimeParameterIdentifier (names, remaining);
}

bool RealtimeParameterIdentifier::hasModifier (const juce::String& modifier) const
{
    return modifiers.contains (modifier, false);
}

juce::var RealtimeParameterIdentifier::toVar() const
{
    return juce::Array<juce::var> { juce::var (names), juce::var (modifiers) };
}

RealtimeParameterIdentifier RealtimeParameterIdentifier::fromVar (const juce::var& v)
{
    const auto* elements = v.getArray();
    if (elements == nullptr || elements->isEmpty())
        return {};
    // An element that is not an array yields an empty list, so damaged names give an identifier
    // without names.
    return RealtimeParameterIdentifier (stringsFromVar (elements->getReference (0)),
                                        elements->size() > 1 ? stringsFromVar (elements->getLast()) : juce::StringArray());
}

bool RealtimeParameterIdentifier::operator< (const RealtimeParameterIdentifier& other) const noexcept
{
    // Compares the characters, since the pooled addresses behind juce::Identifier equality have no
    // meaningful order.
    return textForm.toString().compare (other.textForm.toString()) < 0;
}

RealtimeParameterIdentifier composeViewValueIdentifier (RealtimeParameterIdentifier identifier)
{
    // Removal goes by content, so the order of the two modifiers does not matter:
    // truePeakHoldPpm() becomes equal to truePeak(), while maxTruePeak() keeps its "max. @".
    return identifier.withoutModifier (ParameterIdentifiers::Modifier::ppm())
        .withoutModifier (ParameterIdentifiers::Modifier::hold());
}
