#pragma once

#include <juce_core/juce_core.h>

namespace Events
{

/** The lifetime guard of event subscriptions: a subscription naming this hook as a guard is
    called only while the hook lives, and is dropped at the first notice of its event after the
    hook died. Owned by the object whose callbacks it guards, or by a component so that the
    subscriptions die with it. Create, use and destroy it on the message thread. */
class EventHook
{
public:
    EventHook() = default;
    /** `name` is for diagnostics only; it plays no part in the guarding. */
    explicit EventHook (juce::String hookName) : name (std::move (hookName)) {}

    virtual ~EventHook() { masterReference.clear(); }

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EventHook)
    JUCE_DECLARE_NON_COPYABLE (EventHook)
};

} // namespace Events
