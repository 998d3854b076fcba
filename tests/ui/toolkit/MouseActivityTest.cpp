/*
 * Checks three helpers that turn component or command events into callbacks or text: position
 * tracking over a component tree, named mouse subscriptions, and a button caption that follows a
 * command's ticked state. The two mouse tests share a small scene, put it on the desktop and move
 * a simulated pointer through it, comparing what the callbacks recorded. The caption test has no
 * window: it changes a command's flag, announces the change through the command manager and runs
 * the message loop until the caption follows.
 */
#include "ui/toolkit/ButtonTextOnStateChangeSetter.h"
#include "ui/toolkit/CommandTarget.h"
#include "ui/toolkit/EventBasedMousePosition.h"
#include "ui/toolkit/EventOnComponentMouseActivity.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
/** A window with the watched component (with a child) and an unrelated component over part of it. */
struct Scene
{
    // Positions are relative to the parent: the child covers x = 120 to 219 and y = 20 to 69 of
    // the window. The cover is added after the watched component and so lies in front of it.
    Scene()
    {
        window.setSize (300, 200);
        window.addAndMakeVisible (watched);
        watched.setBounds (20, 20, 200, 100);
        watched.addAndMakeVisible (child);
        child.setBounds (100, 0, 100, 50);
        window.addAndMakeVisible (cover);
        cover.setBounds (20, 100, 50, 20); // covers the watched component's lower left corner
    }

    // The window is declared first and so destroyed last, after its children have detached
    // themselves from it.
    juce::Component window, watched, child, cover;
};
} // namespace

TEST (EventBasedMousePosition, TracksThePositionOverTheComponentAndItsChildren)
{
    Scene s;
    ScopedDesktopWindow onScreen (s.window);
    MouseDriver mouse (s.window);
    EventBasedMousePosition position (s.watched);

    std::vector<std::pair<juce::String, juce::Point<int>>> seen;
    // Each callback stores the position as seen during the call, which shows whether it was
    // updated before the callback ran.
    position.onMouseEnter = [&] (const juce::MouseEvent&) { seen.emplace_back ("enter", position.getLastPosition()); };
    position.onMouseMove = [&] (const juce::MouseEvent&) { seen.emplace_back ("move", position.getLastPosition()); };
    position.onMouseExit = [&] (const juce::MouseEvent&) { seen.emplace_back ("exit", position.getLastPosition()); };

    mouse.moveTo ({ 40, 30 });
    EXPECT_TRUE (position.isMouseInside());
    // The window point minus the watched component's origin: (40 - 20, 30 - 20) = (20, 10).
    EXPECT_EQ (position.getLastPosition(), juce::Point<int> (20, 10));

    mouse.moveTo ({ 150, 30 }); // onto the child: still inside, in the watched component's coordinates
    EXPECT_TRUE (position.isMouseInside());
    EXPECT_EQ (position.getLastPosition(), juce::Point<int> (130, 10));

    mouse.moveTo ({ 260, 150 }); // away
    EXPECT_FALSE (position.isMouseInside());
    // (-1, -1) stands for "not inside", and the exit callback already sees it, as the last
    // recorded entry shows.
    EXPECT_EQ (position.getLastPosition(), juce::Point<int> (-1, -1));
    ASSERT_FALSE (seen.empty());
    EXPECT_EQ (seen.back(), std::make_pair (juce::String ("exit"), juce::Point<int> (-1, -1)));

    // The point is within the watched component's bounds, but the cover is in front and is not its
    // child, so it counts as outside.
    mouse.moveTo ({ 30, 110 }); // over the unrelated cover
    EXPECT_FALSE (position.isMouseInside());
}

TEST (EventOnComponentMouseActivity, OneSubscriptionPerNameAndKind)
{
    Scene s;
    ScopedDesktopWindow onScreen (s.window);
    MouseDriver mouse (s.window);
    EventOnComponentMouseActivity activity (s.watched);
    using Type = EventOnComponentMouseActivity::MousEventType;
    using Subscription = EventOnComponentMouseActivity::Subscription;

    juce::StringArray heard;
    Events::EventHook hook;
    // Builds a handler that appends its label to the list, so the final comparison checks the
    // calls and their order together.
    auto note = [&] (const char* what) { return [&heard, what] (const juce::MouseEvent&) { heard.add (what); }; };

    activity.getOrCreate ("legend", Type::enter) = Subscription (note ("first"), hook);
    activity.getOrCreate ("legend", Type::enter) = Subscription (note ("legend enter"), hook); // replaces
    activity.getOrCreate ("legend", Type::exit) = Subscription (note ("legend exit"), hook);  // independent
    activity.getOrCreate ("idle", Type::move);                                                  // does nothing
    {
        Events::EventHook shortLived;
        // The hook dies at the end of this block while the entry stays registered. The
        // subscription must lapse with its hook, so "gone" may not be heard.
        activity.getOrCreate ("gone", Type::enter) = Subscription (note ("gone"), shortLived);
    }

    mouse.moveTo ({ 40, 30 });
    mouse.moveTo ({ 260, 180 });
    EXPECT_EQ (heard, (juce::StringArray { "legend enter", "legend exit" }));
}

TEST (ButtonTextOnStateChangeSetter, FollowsTheTickedStateAtEachAnnouncement)
{
    struct Toggle : tulmar::Command<42>
    {
        // The manager asks for this when it needs the command's state, so the ticked flag reaches
        // the button through here.
        void getCommandInfo (juce::ApplicationCommandInfo& info) override
        {
            info.shortName = "toggle";
            info.setTicked (ticked);
            info.setActive (true);
        }
        bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override { return true; }
        bool ticked = false;
    };

    juce::ApplicationCommandManager manager;
    tulmar::CommandTarget target;
    auto toggle = std::make_unique<Toggle>();
    // Ownership moves to the target below; this raw pointer stays usable for as long as the target
    // keeps the command.
    auto* command = toggle.get();
    std::unique_ptr<tulmar::CommandBase> owned = std::move (toggle);
    target.addCommand (owned);
    manager.registerAllCommandsForTarget (&target);
    manager.setFirstCommandTarget (&target);

    auto button = std::make_unique<juce::TextButton>();
    button->setCommandToTrigger (&manager, 42, false);
    button->setButtonText ("Start");
    ButtonTextOnStateChangeSetter::attach (*button, "Stop", "Start", manager);

    command->ticked = true;
    // Setting the flag alone tells nobody. The announcement is delivered asynchronously, hence the
    // wait for the new caption.
    manager.commandStatusChanged();
    EXPECT_TRUE (pumpUntil ([&] { return button->getButtonText() == "Stop"; }));

    command->ticked = false;
    manager.commandStatusChanged();
    EXPECT_TRUE (pumpUntil ([&] { return button->getButtonText() == "Start"; }));

    // A button deleted before the announcement: nothing happens (and nothing is left behind).
    button.reset();
    command->ticked = true;
    manager.commandStatusChanged();
    // Gives the pending announcement time to arrive, so that a callback still tied to the deleted
    // button would run here.
    pumpMessages (20);
    // The target is destroyed before the manager, being declared later, so the manager has to drop
    // its pointer first.
    manager.setFirstCommandTarget (nullptr);
}
