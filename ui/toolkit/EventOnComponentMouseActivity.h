#pragma once

#include "ui/controllers/events/Event.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>

/** Lets several parts of the editor subscribe, each under a name of its own, to the mouse enter,
    move and exit events of one component and everything inside it. A subscription under a name
    that exists is replaced, never added twice; a subscription whose guard hook died is skipped.
    The owner destroys it before the component. Message thread.

    @code
        auto& onEnter = activity.getOrCreate ("showLegend", EventOnComponentMouseActivity::MousEventType::enter);
        onEnter = Events::EventSubscription<const juce::MouseEvent&> ([this] (const juce::MouseEvent&) { showLegend(); }, hook);
    @endcode */
class EventOnComponentMouseActivity : private juce::MouseListener
{
public:
    enum class MousEventType
    {
        enter = 0,
        move = 1,
        exit = 2
    };

    using Subscription = Events::EventSubscription<const juce::MouseEvent&>;

    explicit EventOnComponentMouseActivity (juce::Component& watched);
    ~EventOnComponentMouseActivity() override;

    /** The subscription stored under `name` for that kind of event, created (doing nothing) when
        missing. Callers assign their own subscription to it. The reference stays valid for the
        lifetime of this object. */
    Subscription& getOrCreate (const juce::Identifier& name, MousEventType type);

private:
    struct Entry
    {
        juce::Identifier name;
        Subscription subscription;
    };

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    static void call (const std::list<Entry>& entries, const juce::MouseEvent& e);
    std::list<Entry>& listOf (MousEventType type);

    juce::Component& watched;
    std::list<Entry> enterSubscriptions, moveSubscriptions, exitSubscriptions;
};
