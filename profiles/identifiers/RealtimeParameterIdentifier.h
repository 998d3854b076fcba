#pragma once

#include <juce_core/juce_core.h>

/** The name of a measured value: alternative names (long to short, "Integrated Loudness",
    "Integrated", "IL") and modifier templates ("max. @", "@ hold") that derive a related value
    from a base value. Its text form, every modified name joined with ";", is its identity:
    equality and ordering compare text forms only, and a profile stores its values under them.

    A small value type, copied and compared freely on any thread. The text form is built when the
    identifier is made and kept, so copies and comparisons take no lock and allocate nothing. */
class RealtimeParameterIdentifier
{
public:
    /** No names, no modifiers, the empty text form. */
    RealtimeParameterIdentifier() = default;

    /** The names are the tokens of `text` split at ";" (not trimmed; empty tokens stay). */
    explicit RealtimeParameterIdentifier (const juce::String& text);
    explicit RealtimeParameterIdentifier (const char* text) : RealtimeParameterIdentifier (juce::String (text)) {}

    /** The given names in order, no modifiers. */
    explicit RealtimeParameterIdentifier (const juce::StringArray& names);

    /** A copy of `base` with `modifier` appended as its last modifier. */
    RealtimeParameterIdentifier (const RealtimeParameterIdentifier& base, const juce::String& modifier);

    RealtimeParameterIdentifier (const RealtimeParameterIdentifier&) = default;
    RealtimeParameterIdentifier& operator= (const RealtimeParameterIdentifier&) = default;

    const juce::StringArray& getNames() const noexcept { return names; }
    const juce::StringArray& getModifiers() const noexcept { return modifiers; }

    /** The modifiers folded into one template: starting from "@", each modifier in order with
        its "@" replaced by the template so far. */
    juce::String getModifierTemplate() const;

    /** Every name with the modifiers applied, in name order. */
    juce::StringArray getModifiedNames() const;

    /** The text form: the modified names joined with ";" (pooled; the empty identifier for an
        identifier without names). */
    const juce::Identifier& toString() const noexcept { return textForm; }

    /** The first of the longest names, with the modifiers applied (report rows). */
    juce::String getLongName() const;

    /** The first of the shortest names, with the modifiers applied (labels and captions). */
    juce::String getShortName() const;

    /** A copy without any modifier equal to `modifier` (exact, case-sensitive). */
    RealtimeParameterIdentifier withoutModifier (const juce::String& modifier) const;

    /** True when some modifier equals `modifier` exactly. */
    bool hasModifier (const juce::String& modifier) const;

    /** The stored form: an array of two arrays, the names and the modifiers. */
    juce::var toVar() const;

    /** Reads the stored form back: a var that is not an array gives the empty identifier; names
        come from element 0 and, with more than one element, modifiers from the last. */
    static RealtimeParameterIdentifier fromVar (const juce::var& v);

    bool operator== (const RealtimeParameterIdentifier& other) const noexcept { return textForm == other.textForm; }
    bool operator!= (const RealtimeParameterIdentifier& other) const noexcept { return textForm != other.textForm; }

    /** Orders by text form with `juce::String::compare` (case-sensitive, by character code). */
    bool operator< (const RealtimeParameterIdentifier& other) const noexcept;

private:
    RealtimeParameterIdentifier (juce::StringArray names, juce::StringArray modifiers);
    void updateTextForm();
    juce::String applyTemplate (const juce::String& name) const;

    juce::StringArray names;
    juce::StringArray modifiers;
    juce::Identifier textForm;
};

/** The identifier whose short name captions a view kind: `identifier` without its "@ ppm" and
    then without its "@ hold" modifiers; other modifiers stay. */
RealtimeParameterIdentifier composeViewValueIdentifier (RealtimeParameterIdentifier identifier);
