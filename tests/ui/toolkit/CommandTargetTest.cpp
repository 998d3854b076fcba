/*
 * Checks that a command target lists, describes and performs the commands added to it, and how it
 * treats duplicate, empty and unknown ones. Counting commands write to integers owned by the test,
 * so a check can tell which command ran and how often.
 */
#include "ui/toolkit/CommandTarget.h"

#include <gtest/gtest.h>

using tulmar::CommandBase;
using tulmar::CommandTarget;

namespace
{
template <juce::CommandID N>
struct Counting : tulmar::Command<N>
{
    // Only the pointer is kept, so the counter must live as long as the command is used.
    explicit Counting (int* performedCount, juce::String commandName = "Command " + juce::String (N))
        : performed (performedCount), name (std::move (commandName)) {}
    void getCommandInfo (juce::ApplicationCommandInfo& info) override
    {
        info.shortName = name;
        // JUCE's command manager does not perform a command that is marked as disabled.
        info.setActive (true);
    }
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override
    {
        ++*performed;
        return true;
    }
    int* performed;
    juce::String name;
};

juce::ApplicationCommandTarget::InvocationInfo invocation (juce::CommandID id)
{
    return juce::ApplicationCommandTarget::InvocationInfo (id);
}
} // namespace

TEST (CommandTarget, ListsIdentifiersAscendingAfterWhatTheArrayHolds)
{
    CommandTarget target;
    int performed = 0;
    std::unique_ptr<CommandBase> commands[] = { std::make_unique<Counting<30>> (&performed),
                                                std::make_unique<Counting<10>> (&performed),
                                                std::make_unique<Counting<20>> (&performed) };
    // Added in the order 30, 10, 20, so the ascending list below cannot come from the order of
    // adding.
    for (auto& c : commands)
        target.addCommand (c);

    juce::Array<juce::CommandID> ids { 7 };
    target.getAllCommands (ids);
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 7, 10, 20, 30 }));
    EXPECT_EQ (target.getNextCommandTarget(), nullptr);
}

TEST (CommandTarget, RefusesASecondCommandOfTheSameIdentifier)
{
    CommandTarget target;
    int first = 0, second = 0;
    std::unique_ptr<CommandBase> a = std::make_unique<Counting<5>> (&first, "first");
    std::unique_ptr<CommandBase> b = std::make_unique<Counting<5>> (&second, "second");
    std::unique_ptr<CommandBase> none;
    target.addCommand (a);
    target.addCommand (b);
    target.addCommand (none);
    // A null pointer here means the target took the command over; the refused one below keeps its
    // owner.
    EXPECT_EQ (a, nullptr);
    ASSERT_NE (b, nullptr); // stays with the caller

    juce::ApplicationCommandInfo info (5);
    target.getCommandInfo (5, info);
    EXPECT_EQ (info.shortName, "first");
    EXPECT_TRUE (target.perform (invocation (5)));
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
}

TEST (CommandTarget, UnknownIdentifiersAreAnsweredWithoutCallingAnything)
{
    CommandTarget target;
    int performed = 0;
    std::unique_ptr<CommandBase> a = std::make_unique<Counting<1>> (&performed);
    target.addCommand (a);

    juce::ApplicationCommandInfo info (2);
    info.shortName = "untouched";
    target.getCommandInfo (2, info);
    EXPECT_EQ (info.shortName, "untouched");
    EXPECT_FALSE (target.perform (invocation (2)));
    EXPECT_EQ (performed, 0);

    // Through JUCE's command manager the same objects answer.
    juce::ApplicationCommandManager manager;
    manager.registerAllCommandsForTarget (&target);
    // Names the target to ask first; otherwise JUCE would look for one from the focused component.
    manager.setFirstCommandTarget (&target);
    EXPECT_EQ (manager.getNameOfCommand (1), "Command 1");
    // The false asks for a synchronous call, so the count can be checked at once.
    EXPECT_TRUE (manager.invokeDirectly (1, false));
    EXPECT_EQ (performed, 1);
}
