#include "profiles/ProfileManagerChangeListener.h"

#include "profiles/ProfileManager.h"
#include "engine/base/FailureReport.h"

namespace Processing
{

class ProfileManagerChangeListener::Impl : public juce::Timer
{
public:
    Impl (ProfileManager& m, std::function<void (ChangeType)> cb)
        : manager (m), callback (std::move (cb))
    {
        startTimer (defaultIntervalMs);
    }

    ~Impl() override { stopTimer(); }

    void timerCallback() override { poll(); }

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
    if (intervalMs != impl->getTimerInterval())
        impl->startTimer (intervalMs);
}

int ProfileManagerChangeListener::getIntervalMs() const
{
    return impl->getTimerInterval();
}

} // namespace Processing
