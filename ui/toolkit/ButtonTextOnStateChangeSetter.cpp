/*
 * Listens to a command manager and copies a command's ticked state into a button's text. Each list
 * change makes it ask the manager for fresh command information, choose one of two fixed texts and
 * update the button if the text differs. Attaching hands the setter to a helper tied to the
 * button, while the constructor and destructor pair the listener registration.
 */
#include "ui/toolkit/ButtonTextOnStateChangeSetter.h"

#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

ButtonTextOnStateChangeSetter::ButtonTextOnStateChangeSetter (juce::Button& b, const juce::String& ticked,
                                                              const juce::String& notTicked,
                                                              juce::ApplicationCommandManager* m)
    : button (&b), textWhileTicked (ticked), textWhileNotTicked (notTicked), manager (m)
{
    if (manager != nullptr)
        manager->addListener (this);
}

ButtonTextOnStateChangeSetter::~ButtonTextOnStateChangeSetter()
{
    if (manager != nullptr)
        manager->removeListener (this);
}

ButtonTextOnStateChangeSetter* ButtonTextOnStateChangeSetter::attach (juce::Button& b, const juce::String& ticked,
                                                                      const juce::String& notTicked,
                                                                      juce::ApplicationCommandManager& m)
{
    return tulmar::ComponentOwnedObjectDeleteHelper<ButtonTextOnStateChangeSetter>::attach (
        b, std::make_unique<ButtonTextOnStateChangeSetter> (b, ticked, notTicked, &m));
}

void ButtonTextOnStateChangeSetter::applicationCommandListChanged()
{
    // The weak reference turns null once the button is deleted, so a late announcement does
    // nothing.
    auto* b = dynamic_cast<juce::Button*> (button.get());
    if (b == nullptr || manager == nullptr)
        return;

    // The manager fills in the current flags while it looks for the target; without a target the
    // old text stays.
    juce::ApplicationCommandInfo info (b->getCommandID());
    if (manager->getTargetForCommand (b->getCommandID(), info) == nullptr)
        return;

    const auto& text = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0 ? textWhileTicked : textWhileNotTicked;
    if (b->getButtonText() != text)
    {
        b->setButtonText (text);
        b->repaint();
    }
}
