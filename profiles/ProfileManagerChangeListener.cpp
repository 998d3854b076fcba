#include "profiles/ProfileManagerChangeListener.h"

#include "profiles/ProfileManager.h"
#include "engine/base/FailureReport.h"

#include <algorithm>

namespace Processing
{

class ProfileManagerChangeListener::Impl : public juce::Timer,
                                          private juce::AsyncUpdater
{
public:
    Impl (ProfileManager& m, std::function<void (ChangeType)> cb)
        : manager (m), callback (std::move (cb))
    {
        // The first poll comes with the next turn of the message loop, and the timer starts only
        // then, with the interval set by that time: a listener told at once not to poll starts no
        // timer at all (and so no timer thread).
        triggerAsyncUpdate();
    }

    ~Impl() override
    {
        cancelPendingUpdate();
        stopTimer();
    }

    void timerCallback() override { poll(); }

    void handleAsyncUpdate() override
    {
        poll();
        if (intervalMs > 0 && ! isTimerRunning())
            startTimer (intervalMs);
    }

    void setInterval (int ms)
    {
        intervalMs = std::max (0, ms);
        if (intervalMs == 0)
            stopTimer();
        else if (! isUpdatePending() && intervalMs != getTimerInterval())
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

        lastSeenProfile = active;
        if (callback)
            callback (change);
    }

    ProfileManager& manager;
    int intervalMs = defaultIntervalMs;
    Profile lastSeenProfile;
    std::function<void (ChangeType)> callback;
};

ProfileManagerChangeListener::ProfileManagerChangeListener (ProfileManager& manager, std::function<void (ChangeType)> callback)
    : impl (std::make_unique<Impl> (manager, std::move (callback)))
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

void ProfileManagerChangeListener::setIntervalMs (int intervalMs)
{
    impl->setInterval (intervalMs);
}

int ProfileManagerChangeListener::getIntervalMs() const
{
    return impl->intervalMs;
}

} // namespace Processing
