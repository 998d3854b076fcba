#pragma once

#include "profiles/Profile.h"
#include "profiles/ProfileManagerChangeListener.h"
#include "ui/controllers/events/Event.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Processing
{

/** Owns the measurement profiles and the choice of the active one. Nothing is called back
    directly when a profile is edited or another one activated: the manager's own change listener
    polls every 50 ms (see `setEditsExpected`) and raises `otherProfileActiveEvent` or
    `activeProfileEditedEvent` on the message thread. No lock: use it on the message thread.

    Stored form: property "activeProfileId" and one child per profile, named after it. */
class ProfileManager : private juce::Value::Listener,
                       public Restorable
{
public:
    /** `editsExpected`: see `setEditsExpected`. */
    explicit ProfileManager (bool editsExpected = true);
    ~ProfileManager() override;

    /** Appends a copy; with `makeActive`, activates it. References returned by
        `getActiveProfile` may be invalidated. */
    void addProfile (const Profile& profile, bool makeActive);

    /** The first profile named by `activeProfileId`, or the shared empty profile (no values)
        when none matches. Callers edit the active profile through this reference; it is not
        kept across `addProfile` or `restore`. */
    Profile& getActiveProfile();
    const Profile& getActiveProfile() const;

    const std::vector<Profile>& getProfiles() const noexcept { return profiles; }

    /** Writes "activeProfileId" and one child per profile into `tree`. */
    int save (juce::ValueTree tree) override;

    /** Profiles stored under the name of a held profile replace its content in place; others are
        appended. The stored "activeProfileId" becomes active; when it is missing or names no
        profile, the first profile does. The restore itself raises no event. Returns 1 when the
        manager holds no profile afterwards, else 0. */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    /** While edits are expected (the default; an editor is open), the manager looks for them
        every 50 ms; otherwise not at all, which spares a host the wake-ups of a meter that
        nobody looks at (and of JUCE's timer thread, which a first timer would start): what
        changed meanwhile is reported by the first poll once edits are expected again, or by
        `pollSoon`; an edit made just before they stop being expected is reported by one last
        poll. Another profile made active is reported all the same, with the next turn of the
        message loop, once the owner is in place (`pollSoon` or this was called once). A restore
        is never reported. */
    void setEditsExpected (bool expected);

    /** One poll with the next turn of the message loop, whether edits are expected or not (an
        owner built without expected edits asks for it once it has added its profiles). Any
        thread. */
    void pollSoon();

    /** The interval of the polls now, in milliseconds; 0 while there are none. */
    int getPollIntervalMs() const;

    /** Subscribers told when another profile became active (message thread). */
    Events::Event<> otherProfileActiveEvent;
    /** Subscribers told when the active profile was edited (message thread). */
    Events::Event<> activeProfileEditedEvent;

    /** The active profile's identifier as text; void until a profile is activated. Set it to
        another profile's name to switch profiles. */
    juce::Value activeProfileId;

private:
    void valueChanged (juce::Value&) override;
    Profile* findProfile (const juce::Identifier& name);
    void dispatch (ProfileManagerChangeListener::ChangeType change);

    std::vector<Profile> profiles;
    std::unique_ptr<ProfileManagerChangeListener> changeListener;
    /** Set once the owner has added its profiles and subscribed: from then on a switch is
        reported without polls too (before, a poll could run beside the owner's construction). */
    std::atomic<bool> ownerInPlace { false };

    JUCE_DECLARE_NON_COPYABLE (ProfileManager)
};

} // namespace Processing
