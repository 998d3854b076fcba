#pragma once

#include <functional>
#include <memory>

namespace Processing
{

class Profile;
class ProfileManager;

/** Watches a profile manager: every 50 ms (or the interval set) on the message thread it compares
    the active profile with the copy it saw last and reports at most one change per poll, merging
    edits. Create and destroy it on the message thread; it reports until destroyed and never
    after. */
class ProfileManagerChangeListener
{
public:
    /** The interval of the polls after construction, in milliseconds. */
    static constexpr int defaultIntervalMs = 50;

    enum class ChangeType
    {
        otherProfileActive = 0,  ///< the active profile has another identifier than the one seen last
        activeProfileEdited = 1  ///< same identifier, different content
    };

    /** Starts polling `manager`, which must outlive this listener, every `intervalMs` (0: not at
        all, and no timer starts). The first poll after a profile became active reports
        `otherProfileActive`. An exception thrown by `callback` is caught and written to standard
        error; it never reaches the message loop. */
    ProfileManagerChangeListener (ProfileManager& manager, std::function<void (ChangeType)> callback,
                                  int intervalMs = defaultIntervalMs);
    virtual ~ProfileManagerChangeListener();

    /** Takes `profile` as the one seen last, so that it is not reported as a change. */
    void setLastSeenProfile (const Profile& profile);

    /** One poll, as the timer does it (the timer calls this; tests may too). */
    void poll();

    /** One poll with the next turn of the message loop, without a timer. Any thread. */
    void pollSoon();

    /** Polls every `intervalMs` milliseconds from now on (50 after construction); 0 stops the
        polls. */
    void setIntervalMs (int intervalMs);

    /** The interval of the polls, in milliseconds. */
    int getIntervalMs() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Processing
