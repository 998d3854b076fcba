#pragma once

#include "ui/controllers/events/EventHook.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace Events
{

/** One subscriber of an `Event`: a callback and the hooks that guard it. It counts as expired as
    soon as one of its guards no longer refers to a live hook; without guards it never expires. */
template <typename... Args>
struct EventSubscription
{
    using Callback = std::function<void (Args...)>;

    EventSubscription() = default;
    /** A subscription without guards: it never expires. */
    explicit EventSubscription (Callback cb) : callback (std::move (cb)) {}
    EventSubscription (Callback cb, EventHook& hook) : callback (std::move (cb)) { addHook (hook); }

    /** Adds `hook` as a further guard. */
    void addHook (EventHook& hook) { guards.emplace_back (&hook); }

    bool isExpired() const
    {
        for (const auto& guard : guards)
            if (guard.get() == nullptr)
                return true;
        return false;
    }

    std::vector<juce::WeakReference<EventHook>> guards;
    Callback callback;
};

/** An ordered list of subscribers, notified in order of subscription. Subscriptions whose hook
    died are dropped at the next notice and never called again. Message thread only. */
template <typename... Args>
class Event
{
public:
    using Subscription = EventSubscription<Args...>;

    /** Appends a subscription. */
    void subscribe (Subscription subscription) { subscriptions.push_back (std::move (subscription)); }

    /** Appends a subscription of `callback` guarded by `hook`. */
    void subscribe (typename Subscription::Callback callback, EventHook& hook)
    {
        subscriptions.emplace_back (std::move (callback), hook);
    }

    /** Removes the expired subscriptions, keeping the order of the others. */
    void removeExpired()
    {
        subscriptions.erase (std::remove_if (subscriptions.begin(), subscriptions.end(),
                                             [] (const Subscription& s) { return s.isExpired(); }),
                             subscriptions.end());
    }

    /** Removes the expired subscriptions, then calls the others in order. A callback that kills
        the hook of a later subscription stops that one from being called. An exception from a
        callback (an empty callback throws std::bad_function_call) ends the notice and propagates:
        callers on timers and other callbacks use `notifyCatching`. */
    void notify (Args... args)
    {
        notifyEach ([] (std::exception_ptr e) { std::rethrow_exception (e); }, args...);
    }

    /** Like `notify`, but an exception from one callback goes to `onError` and the remaining
        subscribers are still called. */
    void notifyCatching (const std::function<void (std::exception_ptr)>& onError, Args... args)
    {
        notifyEach (onError, args...);
    }

    std::size_t getNumSubscriptions() const noexcept { return subscriptions.size(); }

private:
    template <typename ErrorHandler>
    void notifyEach (const ErrorHandler& onError, Args... args)
    {
        removeExpired();
        // A callback may subscribe further entries; they are called from the next notice on.
        const auto current = subscriptions;
        for (const auto& s : current)
        {
            if (s.isExpired())
                continue;
            try
            {
                s.callback (args...);
            }
            catch (...)
            {
                onError (std::current_exception());
            }
        }
    }

    std::vector<Subscription> subscriptions;
};

} // namespace Events
