#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulmar
{

/** One application command as an object: it knows its identifier, fills in its own command
    information (name, description, key presses, flags) and performs itself. Held by a
    `CommandTarget`. Message thread. */
class CommandBase
{
public:
    virtual ~CommandBase() = default;

    virtual juce::CommandID getCommandID() const = 0;

    /** Fills in the name, description, key presses and flags. */
    virtual void getCommandInfo (juce::ApplicationCommandInfo& info) = 0;

    /** Performs the command; true when it was performed. */
    virtual bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) = 0;
};

/** A command whose identifier is the template argument. */
template <juce::CommandID N>
class Command : public CommandBase
{
public:
    static constexpr juce::CommandID commandID = N;

    juce::CommandID getCommandID() const override { return N; }
};

} // namespace tulmar
