/*
 * Keeps command objects in a map by identifier and answers JUCE's command queries by looking the
 * object up and forwarding the call. Calls into a command's own code run inside a guard.
 */
#include "ui/toolkit/CommandTarget.h"

#include "engine/base/FailureReport.h"

namespace tulmar
{

CommandTarget::~CommandTarget()
{
    commands.clear();
}

void CommandTarget::addCommand (std::unique_ptr<CommandBase>& command)
{
    if (command == nullptr)
        return;
    const auto id = command->getCommandID();
    // Checked before the move, because `emplace` may take the pointer even when the key exists,
    // and the caller is to keep a rejected command.
    if (commands.count (id) == 0)
        commands.emplace (id, std::move (command));
}

CommandBase* CommandTarget::getCommand (juce::CommandID id) const
{
    const auto it = commands.find (id);
    return it == commands.end() ? nullptr : it->second.get();
}

juce::ApplicationCommandTarget* CommandTarget::getNextCommandTarget()
{
    // Null ends JUCE's search along the target chain here.
    return nullptr;
}

void CommandTarget::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    for (const auto& entry : commands)
        ids.add (entry.first);
}

void CommandTarget::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (auto* command = getCommand (id))
        Audio::guarded ("a command's information", [&] { command->getCommandInfo (info); });
}

bool CommandTarget::perform (const InvocationInfo& info)
{
    // Invoked from buttons, menus and keys: a failing command is reported and counts as not performed.
    bool performed = false;
    // The result is assigned only after the command returns, so a throw leaves it false.
    if (auto* command = getCommand (info.commandID))
        Audio::guarded ("a command", [&] { performed = command->perform (info); });
    return performed;
}

} // namespace tulmar
