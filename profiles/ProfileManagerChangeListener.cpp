/*
 * Detects changes of the active profile by comparing it with a stored copy. The timer, a requested
 * async update and a direct poll() all run the same comparison, which replaces the copy and then
 * calls the callback. The outer class forwards each call to Impl, which holds all the state.
 */
#include "profiles/ProfileManagerChangeListener.h"

#include "profiles/ProfileManager.h"
#include "engine/base/FailureReport.h"

#include <algorithm>
#include <atomic>

namespace Processing
{

class ProfileManagerChangeListener::Impl : public juce::Timer,
                                          public juce::AsyncUpdater
{
public:
    Impl (ProfileManager& m, std::function<void (ChangeType)> cb, int initialIntervalMs)
        : manager (m), intervalMs (std::max (0, initialIntervalMs)), callback (std::move (cb))
    {
        // A listener that does not poll starts no timer at all (and so no timer thread).
        if (intervalMs > 0)
            startTimer (intervalMs);
    }

    ~Impl() override
    {
        // Both sources call back into this object, so they are shut off before its members go;
        // juce::AsyncUpdater also expects no pending update when it is destroyed.
        cancelPendingUpdate();
        stopTimer();
    }

    void timerCallback() override { poll(); }

    void handleAsyncUpdate() override { poll(); }

    void setInterval (int ms)
    {
        intervalMs = std::max (0, ms);
        // startTimer() restarts the countdown, so an unchanged interval leaves the running timer
        // alone; otherwise repeated calls with 50 would keep pushing the next poll back.
        if (intervalMs == 0)
            stopTimer();
        else if (intervalMs != getTimerInterval())
            startTimer (intervalMs);
    }

    void poll()
    {
        Audio::guardedOnce ("ProfileManagerChangeListener", [this] { reportChange(); });
    }

    void reportChange()
    {
        if (manager.getProfiles().empty())
            return;

        const auto& active = manager.getActiveProfile();
        ChangeType change;
        // Steps between two polls are not seen: from A to B and back to an unchanged A reports
        // nothing, and from A to a B edited meanwhile gives one `otherProfileActive`.
        if (active.identifier == lastSeenProfile.identifier)
        {
            if (! (active != lastSeenProfile))
                return;
            change = ChangeType::activeProfileEdited;
        }
        else
        {
            change = ChangeType::otherProfileActive;
        }

        // Stored before the callback runs, so that a callback that polls again or throws does not
        // get the same change twice.
        lastSeenProfile = active;
        if (callback)
            callback (change);
    }

    ProfileManager& manager;
    std::atomic<int> intervalMs;
    Profile lastSeenProfile;
    std::function<void (ChangeType)> callback;
};

ProfileManagerChangeListener::ProfileManagerChangeListener (ProfileManager& manager, std::function<void (ChangeType)> callback,
                                                            int intervalMs)
    : impl (std::make_unique<Impl> (manager, std::move (callback), intervalMs))
{
}

ProfileManagerChangeListener::~ProfileManagerChangeListener() = default;

void ProfileManagerChangeListener::setLastSeenProfile (const Profile& profile)
{
    impl->lastSeenProfile = profile;
}

void ProfileManagerChangeListener::poll()
{
    impl->poll();
}

void ProfileManagerChangeListener::pollSoon()
{
    impl->triggerAsyncUpdate();
}

void ProfileManagerChangeListener::setIntervalMs (int intervalMs)
{
    impl->setInterval (intervalMs);
}

int ProfileManagerChangeListener::getIntervalMs() const
{
    return impl->intervalMs;
}

} // namespace Processing
