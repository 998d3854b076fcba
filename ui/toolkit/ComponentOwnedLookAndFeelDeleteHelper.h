#pragma once

#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

namespace tulmar
{

/** Installs a look-and-feel on a component and deletes it, later, with the component; just
    before, the component is left without a look-and-feel so that nothing draws with a deleted
    one. Message thread. */
class ComponentOwnedLookAndFeelDeleteHelper : public ComponentOwnedObjectDeleteHelper<juce::LookAndFeel>::Listener
{
public:
    /** Sets `lookAndFeel` on `component`, owned by it; returns it. */
    static juce::LookAndFeel* install (juce::Component& component, std::unique_ptr<juce::LookAndFeel> lookAndFeel);

    void aboutToDeleteObject (juce::Component& component, juce::LookAndFeel* lookAndFeel) override;
};

} // namespace tulmar
