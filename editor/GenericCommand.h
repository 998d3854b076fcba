#pragma once

#include "ui/toolkit/CommandBase.h"

#include <functional>

/** A command made of two function objects: one fills the command's information (caption, flags,
    default key) from the current state whenever JUCE asks, the other performs it. Both must be
    set. A key release never performs it: commands that ask JUCE for key up and down callbacks
    act once per key stroke, on the key going down. Message thread. */
template <juce::CommandID N>
class GenericCommand : public tulmar::Command<N>
{
public:
    using InfoFiller = std::function<void (juce::ApplicationCommandInfo&)>;
    using Performer = std::function<bool()>;

    GenericCommand (InfoFiller fillInfo, Performer performCommand)
        : infoFiller (std::move (fillInfo)), performer (std::move (performCommand)) {}

    /** Clears the disabled flag, then lets the filler describe the command. */
    void getCommandInfo (juce::ApplicationCommandInfo& info) override
    {
        info.flags &= ~juce::ApplicationCommandInfo::isDisabled;
        infoFiller (info);
    }

    /** Runs the performer, except for the release of a key (reported as handled). */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        if (info.invocationMethod == juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress && ! info.isKeyDown)
            return true;
        return performer();
    }

private:
    InfoFiller infoFiller;
    Performer performer;
};
