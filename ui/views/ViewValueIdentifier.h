#pragma once

#include <juce_core/juce_core.h>

/** Names one value of a view. Refers to a `juce::Identifier` with static storage duration that
    the view's class declares; equality and ordering are by the identity of that object, not by
    its text, so two classes' identifiers with the same text are different keys. The text is the
    repaint action of the value. One pointer: copy it freely.

    @code
    struct MyView : ComponentView
    {
        static const juce::Identifier levelID;   // defined once in MyView.cpp
        MyView() { addViewableIDs ({ levelID }); }
    };
    view.setValue (MyView::levelID, -23.0);
    @endcode */
class ViewValueIdentifier
{
public:
    /** `identifier` must live as long as every view and identifier that refers to it. */
    ViewValueIdentifier (const juce::Identifier& identifier) noexcept : id (&identifier) {}

    const juce::Identifier& getIdentifier() const noexcept { return *id; }
    const juce::String& toString() const noexcept { return id->toString(); }

    bool operator== (ViewValueIdentifier other) const noexcept { return id == other.id; }
    bool operator!= (ViewValueIdentifier other) const noexcept { return id != other.id; }
    bool operator<  (ViewValueIdentifier other) const noexcept { return std::less<const juce::Identifier*>() (id, other.id); }

private:
    const juce::Identifier* id;
};
