/*
 * Keeps one list of named subscriptions per kind of mouse event and passes the watched component's
 * events on to them. Callers obtain a slot from getOrCreate and assign their subscription to it;
 * call then runs a list's live entries in the order in which their names were first added.
 */
#include "ui/toolkit/EventOnComponentMouseActivity.h"

#include "engine/base/FailureReport.h"

EventOnComponentMouseActivity::EventOnComponentMouseActivity (juce::Component& c)
    : watched (c)
{
    watched.addMouseListener (this, true);
}

EventOnComponentMouseActivity::~EventOnComponentMouseActivity()
{
    watched.removeMouseListener (this);
}

std::list<EventOnComponentMouseActivity::Entry>& EventOnComponentMouseActivity::listOf (MousEventType type)
{
    switch (type)
    {
        case MousEventType::enter: return enterSubscriptions;
        case MousEventType::exit: return exitSubscriptions;
        case MousEventType::move: break;
    }
    // Reached for `move`, and gives the function a return value on every path.
    return moveSubscriptions;
}

EventOnComponentMouseActivity::Subscription& EventOnComponentMouseActivity::getOrCreate (const juce::Identifier& name,
                                                                                        MousEventType type)
{
    // A std::list keeps its elements in place when it grows, so references handed out earlier
    // survive later additions. A vector could move them.
    auto& entries = listOf (type);
    for (auto& entry : entries)
        if (entry.name == name)
            return entry.subscription;
    // The placeholder does nothing, so an event arriving before the caller assigns its own
    // subscription is harmless.
    entries.push_back ({ name, Subscription ([] (const juce::MouseEvent&) {}) });
    return entries.back().subscription;
}

void EventOnComponentMouseActivity::call (const std::list<Entry>& entries, const juce::MouseEvent& e)
{
    // A snapshot: a callback may subscribe further names. Subscriptions whose hook died (their
    // owner is gone) are not called.
    std::vector<Subscription> current;
    for (const auto& entry : entries)
        current.push_back (entry.subscription);
    // Expiry is tested right before each call, not while copying. A subscription added or replaced
    // by a callback takes part from the next event on.
    for (const auto& s : current)
        if (! s.isExpired() && s.callback)
            Audio::guarded ("a mouse activity subscriber", [&] { s.callback (e); });
}

void EventOnComponentMouseActivity::mouseEnter (const juce::MouseEvent& e) { call (enterSubscriptions, e); }
void EventOnComponentMouseActivity::mouseMove (const juce::MouseEvent& e)  { call (moveSubscriptions, e); }
void EventOnComponentMouseActivity::mouseExit (const juce::MouseEvent& e)  { call (exitSubscriptions, e); }
