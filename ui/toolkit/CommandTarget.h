#pragma once

#include "ui/toolkit/CommandBase.h"

#include <map>
#include <memory>

namespace tulmar
{

/** The command target that holds command objects by identifier and forwards JUCE's questions
    and invocations to them, so that the command manager, menus, buttons and key mappings all
    reach the same objects. It does not chain to another target. Message thread.

    @code
        struct Start : tulmar::Command<1> { ... };
        tulmar::CommandTarget target;
        std::unique_ptr<tulmar::CommandBase> start = std::make_unique<Start>();
        target.addCommand (start);                 // moved in unless the identifier is taken
        commandManager.registerAllCommandsForTarget (&target);
    @endcode */
class CommandTarget : public juce::ApplicationCommandTarget
{
public:
    ~CommandTarget() override;

    /** Moves the command in, unless it is empty or its identifier is already held: then the
        caller's pointer keeps it. */
    void addCommand (std::unique_ptr<CommandBase>& command);

    /** The command of an identifier, or null. */
    CommandBase* getCommand (juce::CommandID id) const;

    ApplicationCommandTarget* getNextCommandTarget() override;
    /** Appends every held identifier, ascending, after what the array holds. */
    void getAllCommands (juce::Array<juce::CommandID>& ids) override;
    /** Forwards to the command; an unknown identifier leaves the info untouched. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    /** Forwards to the command; false for an unknown identifier. */
    bool perform (const InvocationInfo& info) override;

private:
    std::map<juce::CommandID, std::unique_ptr<CommandBase>> commands;
};

} // namespace tulmar
